#include "toolkit/platform/FilePaths.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

namespace platform {
namespace {

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string forwardSlashes(std::string path) {
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    return path;
}

// The data directory found from the program's own folder, as it is laid out under the install
// prefix, so that an installation moved elsewhere still finds its own data.
std::string installedDataDirectory() {
    char program[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program);
    if (length <= 0 || length == static_cast<ssize_t>(sizeof program)) {
        return KOVEX_DEFAULT_DATA_DIR;
    }
    const std::filesystem::path folder =
        std::filesystem::path(std::string(program, length)).parent_path();
    return (folder / KOVEX_DATA_DIR_FROM_BIN).lexically_normal().string();
}

}  // namespace

std::string dataDirectory() {
    const char* configured = std::getenv("KOVEX_DATA_DIR");
    return configured != nullptr && *configured != '\0' ? configured : installedDataDirectory();
}

std::string hostPath(const std::string& programPath) {
    for (const char* dataPrefix : {"c:\\kovex\\data\\", "\\kovex\\data\\"}) {
        if (startsWith(programPath, dataPrefix)) {
            return dataDirectory() + "/" +
                   forwardSlashes(programPath.substr(std::string(dataPrefix).size()));
        }
    }
    return forwardSlashes(programPath);
}

}  // namespace platform
