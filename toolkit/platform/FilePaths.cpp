#include "toolkit/platform/FilePaths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace platform {
namespace {

namespace fs = std::filesystem;

// As many links in a chain as the system itself follows before it gives up.
constexpr int kMaxLinkHops = 40;

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The program's backslashes as this system's separator (on Windows they stay as they are).
std::string nativeSeparators(std::string path) {
    for (char& c : path) {
        if (c == '\\') {
            c = fs::path::preferred_separator;
        }
    }
    return path;
}

// The file at the end of a chain of symbolic links; it need not exist yet.
fs::path linkedFile(fs::path path) {
    std::error_code error;
    for (int hop = 0; hop < kMaxLinkHops && fs::is_symlink(fs::symlink_status(path, error));
         ++hop) {
        const fs::path link = fs::read_symlink(path, error);
        if (error) {
            break;
        }
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return path;
}

bool writeInPlace(const fs::path& file, std::string_view contents) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    out.close();
    return !out.fail();
}

// A file made afresh has no permissions to keep (unknown) and takes the usual ones.
bool writeBesideAndRename(const fs::path& file, std::string_view contents, fs::perms permissions) {
    fs::path temporary = file;
    temporary += ".new";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
        return false;
    }
    std::error_code error;
    if (permissions != fs::perms::unknown) {
        fs::permissions(temporary, permissions, error);
    }
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    out.close();
    if (!error && !out.fail()) {
        fs::rename(temporary, file, error);
        if (!error) {
            return true;
        }
    }
    fs::remove(temporary, error);
    return false;
}

}  // namespace

bool replaceFileContents(const std::string& path, std::string_view contents) {
    const fs::path file = linkedFile(path);
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    // A rename would part the names of a file with several hard links.
    if (fs::exists(status) && fs::hard_link_count(file, error) > 1) {
        return writeInPlace(file, contents);
    }
    return writeBesideAndRename(file, contents, status.permissions()) ||
           writeInPlace(file, contents);
}

bool replaceFileContents(const std::string& path, const std::vector<std::uint8_t>& contents) {
    return replaceFileContents(
        path, std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()));
}

std::string dataDirectory() {
    const char* configured = std::getenv("KOVEX_DATA_DIR");
    return configured != nullptr && *configured != '\0' ? configured : installedDataDirectory();
}

std::string hostPath(const std::string& programPath) {
    for (const char* dataPrefix : {"c:\\kovex\\data\\", "\\kovex\\data\\"}) {
        if (startsWith(programPath, dataPrefix)) {
            return dataDirectory() + static_cast<char>(fs::path::preferred_separator) +
                   nativeSeparators(programPath.substr(std::string(dataPrefix).size()));
        }
    }
    return nativeSeparators(programPath);
}

}  // namespace platform
