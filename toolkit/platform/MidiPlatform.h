#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The MIDI services the ports are built on. Device numbers 0..n-1 list the stream devices of
// KOVEX_MIDI_IN / KOVEX_MIDI_OUT first, then the system's devices (RtMidi). Output device -1,
// the mapper, is output device 0. Every result is 0 on success and non-zero on failure.
namespace platform {

struct MidiOutDevice;
struct MidiInDevice;
using MidiOutHandle = MidiOutDevice*;
using MidiInHandle = MidiInDevice*;

// Called on the layer's input thread with one short message, packed status first in the lowest
// byte, and the milliseconds since the device was started, taken when its last byte was read.
using MidiInCallback = void (*)(void* instance, std::uint32_t message, std::uint32_t timestamp);

constexpr int kMidiMapper = -1;
// A port's device number while it has none open.
constexpr int kNoDevice = -2;
constexpr int kBadDeviceId = 2;  // the result for a number that names no device

int midiOutGetNumDevs();
// The device's name; empty when the number names no device.
std::string midiOutGetName(int device);
// Every device of the direction, numbered as above and read at once: its name and how it is
// reached, "stream PATH" for one of the environment's, "ALSA" or "JACK" for a system port.
struct MidiDeviceEntry {
    std::string name;
    std::string kind;
};
std::vector<MidiDeviceEntry> midiOutList();
// The device whose name is the text, else the only one whose name holds it; -1 when no device
// or more than one fits, and fits (when given) tells how many did.
int midiOutFindNamed(const std::string& text, int* fits);
int midiOutOpen(MidiOutHandle* handle, int device);
// A message whose status starts none (below 0x80, 0xF0, 0xF7), or a data byte of 0x80 or more,
// is refused: nothing is written.
int midiOutShortMsg(MidiOutHandle handle, std::uint32_t message);
// Why the device takes no message now, or why the last one was refused ("no program reads the
// FIFO /tmp/synth"); empty while it takes them.
std::string midiOutGetProblem(MidiOutHandle handle);
// Ends every note this open device started and nothing ended since, then the sustain it holds.
int midiOutReset(MidiOutHandle handle);
// Resets first, so that no way out of the program leaves a note sounding.
int midiOutClose(MidiOutHandle handle);

// For the programs' --help: the environment that provides the devices, a line "  NAME  text"
// each, as this system has it.
const char* midiEnvironmentHelp();
// For a program that found no device: what gives it the system's, as this system has them.
const char* midiServiceRemedy();

int midiInGetNumDevs();
std::string midiInGetName(int device);
std::vector<MidiDeviceEntry> midiInList();
int midiInFindNamed(const std::string& text, int* fits);
// A null callback opens the device only to test that it is free.
int midiInOpen(MidiInHandle* handle, int device, MidiInCallback callback, void* instance);
int midiInStart(MidiInHandle handle);
// Pauses delivery; what arrives until the next start is dropped, never played late.
int midiInStop(MidiInHandle handle);
// Reset and close end delivery before they return: no callback runs afterwards.
int midiInReset(MidiInHandle handle);
int midiInClose(MidiInHandle handle);

// Why the last open of either direction on this thread failed, in the system's words
// ("/tmp/pad: No such file or directory", "already open in this program"); empty after one
// that succeeded.
std::string midiLastOpenError();

}  // namespace platform
