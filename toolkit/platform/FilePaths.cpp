#include "toolkit/platform/FilePaths.h"

#include <cstdlib>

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

}  // namespace

std::string dataDirectory() {
    const char* configured = std::getenv("KOVEX_DATA_DIR");
    return configured != nullptr && *configured != '\0' ? configured : KOVEX_DEFAULT_DATA_DIR;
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
