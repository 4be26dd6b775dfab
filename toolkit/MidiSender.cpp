/*
 * Sends short messages to one output device, passes those it accepted to the recorder and watches
 * for the device ceasing or resuming to accept them. The named message methods and silence all end
 * in send, so masking, recording and tracing happen in one place. open closes any earlier port
 * first. A change noticed by send waits in deviceChange until printDeviceChange prints it or close
 * drops it.
 */
#include "toolkit/MidiSender.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "toolkit/MidiRecorder.h"
#include "toolkit/TraceItem.h"

namespace {

constexpr int kKeys = 128;
constexpr int kChannels = 16;

int reduceChannel(int channel) {
    // Out-of-range channels wrap: 16 becomes 0 and -1 becomes 15, which is why silence tests for
    // -1 before it reduces.
    return channel & 0x0F;
}

// "MIDI output device 1 = Synth", the mapper by the device it stands for.
std::string deviceLabel(int device) {
    const int named = device == platform::kMidiMapper ? 0 : device;
    return "MIDI output device " + std::to_string(device) + " = " + platform::midiOutGetName(named);
}

}  // namespace

MidiSender::~MidiSender() {
    close();
}

void MidiSender::close() {
    if (handle == nullptr) {
        return;
    }
    // The messages of a device reset do not pass through send, so the recorder has to be told of
    // them separately.
    if (recorder != nullptr) {
        recorder->recordReset();
    }
    platform::midiOutReset(handle);
    platform::midiOutClose(handle);
    handle = nullptr;
    port = platform::kNoDevice;
    refusing = false;
    // A waiting line speaks of the device just closed and must not appear under the next one.
    deviceChange.clear();
}

int MidiSender::open(int device) {
    close();
    const int count = platform::midiOutGetNumDevs();
    // Having no devices at all ends the program whatever exitOnBadDevice says; that option governs
    // only a number out of range.
    if (count <= 0) {
        std::cerr << "Error: no MIDI output devices" << std::endl;
        std::exit(1);
    }
    if (device < platform::kMidiMapper || device >= count) {
        std::cerr << "Error: maximum device number is: " << count - 1
                  << ", but you tried to access: " << device << std::endl;
        if (options.exitOnBadDevice) {
            std::exit(1);
        }
        return platform::kBadDeviceId;
    }
    const int result = platform::midiOutOpen(&handle, device);
    if (result != 0) {
        handle = nullptr;
        std::cerr << deviceLabel(device) << " cannot be opened: " << platform::midiLastOpenError()
                  << std::endl;
        return result;
    }
    port = device;
    // A device with a problem still counts as opened and 0 is returned. Starting with refusing set
    // means send reports its recovery, not the same problem again.
    refusing = !platform::midiOutGetProblem(handle).empty();
    if (refusing) {
        std::cerr << problemLine() << std::endl;
    }
    return 0;
}

std::string MidiSender::problemLine() const {
    return deviceLabel(port) + " takes no bytes: " + platform::midiOutGetProblem(handle) +
           "; what is sent is lost until it takes them";
}

void MidiSender::printDeviceChange() {
    if (!deviceChange.empty()) {
        std::cerr << deviceChange << std::endl;
        deviceChange.clear();
    }
}

int MidiSender::send(int status, int data1, int data2, int data3) {
    // Data bytes keep seven bits, so a velocity of 128 goes out as 0. The status takes the lowest
    // byte: 0x90, 60, 100, 0 is packed as 0x00643C90.
    const std::uint32_t statusByte = status & 0xFF;
    const std::uint32_t byte1 = data1 & 0x7F;
    const std::uint32_t byte2 = data2 & 0x7F;
    const std::uint32_t byte3 = data3 & 0x7F;
    const int result =
        platform::midiOutShortMsg(handle, statusByte | byte1 << 8 | byte2 << 16 | byte3 << 24);
    // True only when the state flips: a success while refusing, or a failure while not refusing.
    // Such a failure counts only if the device names a problem; any other is left to the returned
    // result.
    if (handle != nullptr && (result == 0) == refusing &&
        (refusing || !platform::midiOutGetProblem(handle).empty())) {
        refusing = !refusing;
        // A change back before the line went out leaves nothing to tell.
        deviceChange = !deviceChange.empty() ? ""
                       : refusing            ? problemLine()
                                             : deviceLabel(port) + " takes bytes now";
    }
    // The recorder gets the masked bytes, so the recording holds the values that went out, and a
    // refused message is left out of it.
    if (result == 0 && recorder != nullptr) {
        recorder->record(static_cast<int>(statusByte), static_cast<int>(byte1),
                         static_cast<int>(byte2));
    }
    if (trace == 1) {
        std::cout << (result != 0 ? std::string("X")
                                  : traceItem('(', statusByte, byte1, byte2, ')'))
                  << std::flush;
    }
    return result;
}

void MidiSender::mark(const std::string& text) {
    if (recorder != nullptr) {
        recorder->marker(text);
    }
}

int MidiSender::noteOn(int channel, int key, int velocity) {
    return send(0x90 | reduceChannel(channel), key, velocity, 0);
}

int MidiSender::programChange(int channel, int program) {
    return send(0xC0 | reduceChannel(channel), program, 0, 0);
}

int MidiSender::controlChange(int channel, int controller, int value) {
    return send(0xB0 | reduceChannel(channel), controller, value, 0);
}

// The most significant seven bits go out last, as the pitch-bend message orders them.
int MidiSender::pitchBend(int channel, int msb, int lsb) {
    // The centre position, msb 64 and lsb 0, goes out as data bytes 0 and 64.
    return send(0xE0 | reduceChannel(channel), lsb, msb, 0);
}

// Sends a note-on with velocity 0, which MIDI treats as a note-off, for each key whether it sounds
// or not. Channel -1 means all sixteen, 2048 messages in total.
void MidiSender::silence(int channel) {
    const int first = channel == -1 ? 0 : reduceChannel(channel);
    const int last = channel == -1 ? kChannels - 1 : first;
    for (int c = first; c <= last; ++c) {
        for (int key = 0; key < kKeys; ++key) {
            noteOn(c, key, 0);
        }
    }
}
