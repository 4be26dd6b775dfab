#pragma once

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

}  // namespace platform
