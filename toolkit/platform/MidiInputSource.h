#pragma once

#include <memory>
#include <string>

#include "toolkit/platform/MidiPlatform.h"

namespace platform {

// Where an open input device gets its messages: a stream or a system MIDI port. Messages are
// delivered only between start and stop; once stop returns, no callback runs any more.
class MidiInputSource {
  public:
    virtual ~MidiInputSource() = default;
    // Delivers from now on, with time stamps counted from this call.
    virtual bool start(MidiInCallback callback, void* instance) = 0;
    virtual void stop() = 0;
};

// A stream device: raw MIDI bytes read from a path (a file, a pipe, a device node). Null when
// the path does not exist, is a folder or cannot be read. Bytes that arrive while the input is
// not started are dropped when it starts (a regular file is read from its start only the first
// time): what a performer played while the program was not listening, in a dialog say, must
// not burst out later.
std::unique_ptr<MidiInputSource> openStreamInput(const std::string& path);

}  // namespace platform
