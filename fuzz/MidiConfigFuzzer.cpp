// midi.def names the five ports of the baton interface. Whatever the file holds, reading it
// either sets ports from its numbers or leaves them to the dialogs.
#include <cstddef>
#include <cstdint>

#include "conductor/baton/BatonLink.h"
#include "conductor/console/MidiConfig.h"
#include "fuzz/FuzzWorkspace.h"
#include "toolkit/MidiHistoryPort.h"
#include "toolkit/MidiSender.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzWorkspace workspace(2, 3);
    // The ports the configuration assigns, living as long as the program's do.
    static BatonLink batonPort;
    static MidiSender synthOut;
    static MidiHistoryPort otherComputerPort;
    workspace.writeFile("midi.def", data, size);
    const FuzzWorkspace::Visit visit(workspace);
    readMidiConfig({batonPort, synthOut, otherComputerPort});
    return 0;
}
