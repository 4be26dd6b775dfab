// calib.def is a text file anyone may edit. Whatever it holds is read by the baton link; a file
// that is accepted and written back must read back to the same calibration.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "conductor/baton/BatonLink.h"
#include "fuzz/FuzzWorkspace.h"

namespace {

struct Stage {
    FuzzWorkspace workspace{0, 1};
    BatonLink baton;

    Stage() { baton.setOutputPort(0); }
};

void checkRoundTrip(const BatonCalibration& read) {
    std::stringstream text;
    read.write(text);
    BatonCalibration again;
    if (!again.read(text) || std::memcmp(again.entries, read.entries, sizeof read.entries) != 0) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Stage stage;
    stage.workspace.writeFile("calib.def", data, size);
    const FuzzWorkspace::Visit visit(stage.workspace);
    stage.baton.calibration = BatonCalibration{};
    if (stage.baton.readCalibrationFile(".\\calib.def") == 1) {
        checkRoundTrip(stage.baton.calibration);
    }
    return 0;
}
