#pragma once

#include <cstdint>
#include <string>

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
constexpr int kBadDeviceId = 2;  // the result for a number that names no device

int midiOutGetNumDevs();
// The device's name; empty when the number names no device.
std::string midiOutGetName(int device);
int midiOutOpen(MidiOutHandle* handle, int device);
int midiOutShortMsg(MidiOutHandle handle, std::uint32_t message);
int midiOutReset(MidiOutHandle handle);
int midiOutClose(MidiOutHandle handle);

int midiInGetNumDevs();
std::string midiInGetName(int device);
// A null callback opens the device only to test that it is free.
int midiInOpen(MidiInHandle* handle, int device, MidiInCallback callback, void* instance);
int midiInStart(MidiInHandle handle);
int midiInStop(MidiInHandle handle);
int midiInReset(MidiInHandle handle);
int midiInClose(MidiInHandle handle);

}  // namespace platform
