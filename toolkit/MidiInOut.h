#pragma once

#include "toolkit/MidiReceiver.h"
#include "toolkit/MidiSender.h"

// A partner reached through one output and one input device. The sending operations are
// used straight from the MidiSender half; the named forwarders resolve what both halves offer.
class MidiInOut : public MidiSender, public MidiReceiver {
  public:
    explicit MidiInOut(const PortOptions& options = {})
        : MidiSender(options), MidiReceiver(options) {}

    int getInputPort() const { return MidiReceiver::getPort(); }
    int getInputTrace() const { return MidiReceiver::getTrace(); }
    int getOutputPort() const { return MidiSender::getPort(); }
    int getOutputTrace() const { return MidiSender::getTrace(); }
    void setInputPort(int device) { MidiReceiver::open(device); }
    int setOutputPort(int device) { return MidiSender::open(device); }
    void setInputTrace(int flag) { MidiReceiver::setTrace(flag); }
    void toggleInputTrace() { MidiReceiver::toggleTrace(); }
    void setOutputTrace(int flag) { MidiSender::setTrace(flag); }
    void toggleOutputTrace() { MidiSender::toggleTrace(); }
};
