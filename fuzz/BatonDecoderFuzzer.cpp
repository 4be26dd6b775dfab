// The baton link decodes whatever its input delivers. Each four input bytes are one message:
// status, two data bytes and the milliseconds since the message before.
#include <cstddef>
#include <cstdint>

#include "conductor/baton/BatonLink.h"
#include "fuzz/FuzzWorkspace.h"

namespace {

constexpr std::size_t kMessageBytes = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzWorkspace workspace(0, 1);
    const FuzzWorkspace::Visit visit(workspace);
    // Each input meets a fresh link, as after start-up, with its error printing on.
    BatonLink baton;
    baton.setOutputPort(0);
    baton.toggleErrorPrint();
    int silenced = 0;
    int scoresStarted = 0;
    baton.bindConductor([&silenced] { ++silenced; }, [&scoresStarted] { ++scoresStarted; });
    std::uint32_t time = 0;
    for (std::size_t i = 0; i + kMessageBytes <= size; i += kMessageBytes) {
        time += data[i + 3];
        baton.decodeMessage(TimedMessage{time, data[i], data[i + 1], data[i + 2], 0});
    }
    return 0;
}
