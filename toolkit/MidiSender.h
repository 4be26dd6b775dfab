#pragma once

#include <string>

#include "toolkit/PortOptions.h"
#include "toolkit/platform/MidiPlatform.h"

class MidiRecorder;

// MIDI output port over one device. Channels are 0 to 15 and are reduced with AND 0x0F.
class MidiSender {
  public:
    explicit MidiSender(const PortOptions& options = {}) : options(options) {}
    ~MidiSender();
    MidiSender(const MidiSender&) = delete;
    MidiSender& operator=(const MidiSender&) = delete;

    int open(int device);
    int send(int status, int data1, int data2, int data3);
    int noteOn(int channel, int key, int velocity);
    int programChange(int channel, int program);
    int controlChange(int channel, int controller, int value);
    int pitchBend(int channel, int msb, int lsb);
    void silence(int channel);

    int getPort() const { return port; }
    int getTrace() const { return trace; }
    void setTrace(int flag) { trace = flag != 0 ? 1 : 0; }
    void toggleTrace() { trace = trace == 0 ? 1 : 0; }

    // Every message the device takes from now on, and what its reset sends, also goes to the
    // recorder, which must outlive the port.
    void setRecorder(MidiRecorder* recording) { recorder = recording; }
    // A marker in the recording, when there is one.
    void mark(const std::string& text);
    // The line, if any, about the device having stopped taking bytes, or taking them again,
    // since the last call. A send only notes the change, so that the line never lands inside
    // one that a command is printing; the main loop prints it between two passes. A device that
    // takes no bytes when it opens is reported at once.
    void printDeviceChange();

  private:
    void close();
    // "MIDI output device 1 = Synth takes no bytes: why"
    std::string problemLine() const;

    const PortOptions options;
    platform::MidiOutHandle handle = nullptr;
    int port = platform::kNoDevice;
    int trace = 0;
    MidiRecorder* recorder = nullptr;
    // The device's problem has been noted and no message has gone out since.
    bool refusing = false;
    std::string deviceChange;
};
