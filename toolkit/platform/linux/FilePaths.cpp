#include "toolkit/platform/FilePaths.h"

#include <unistd.h>

#include <climits>
#include <filesystem>

namespace platform {

// Found from the program's own folder, as it is laid out under the install prefix, so that an
// installation moved elsewhere still finds its own data.
std::string installedDataDirectory() {
    namespace fs = std::filesystem;
    char program[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program);
    if (length <= 0 || length == static_cast<ssize_t>(sizeof program)) {
        return KOVEX_DEFAULT_DATA_DIR;
    }
    const fs::path folder = fs::path(std::string(program, length)).parent_path();
    return (folder / KOVEX_DATA_DIR_FROM_BIN).lexically_normal().string();
}

}  // namespace platform
