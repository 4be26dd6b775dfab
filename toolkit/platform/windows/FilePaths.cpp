#include "toolkit/platform/FilePaths.h"

namespace platform {

// Where the programs have always kept midi.def and calib.def on Windows.
std::string installedDataDirectory() {
    return KOVEX_DEFAULT_DATA_DIR;
}

}  // namespace platform
