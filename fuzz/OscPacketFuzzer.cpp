// The OSC listener takes whatever datagram the network brings: a message, a bundle, or neither.
// Each input is one datagram, played through the built-in addresses and a map's rules into a
// baton link, whose decoder then reads what was queued.
#include <cstddef>
#include <cstdint>

#include "conductor/baton/BatonLink.h"
#include "conductor/baton/OscListener.h"
#include "fuzz/FuzzWorkspace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzWorkspace workspace(0, 1);
    const FuzzWorkspace::Visit visit(workspace);
    BatonLink baton;
    OscListener listener(baton);
    for (const char* rule : {"/accxyz x1 from -1 1", "/accxyz z2 argument 3 from 1 -1",
                             "/1/push1 strike 2 from 0 1", "/1/fader1 dial 4", "/b next"}) {
        listener.addRule(rule);
    }
    listener.take(data, size);
    baton.pollInput();
    return 0;
}
