#include "toolkit/platform/FilePaths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "toolkit/platform/DurableFile.h"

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
    return writeDurably(file, contents, Opening::kEmptied, nullptr);
}

// The new contents are made beside the file, with its owner, group and permission bits where it
// exists, and renamed over it; a file made afresh takes the usual ones.
bool writeBesideAndRename(const fs::path& file, std::string_view contents, bool replacing) {
    fs::path temporary = file;
    temporary += ".new";
    std::error_code error;
    // What a write cut short left there; a folder of that name stays, and the file is written
    // in place.
    if (!fs::is_directory(fs::symlink_status(temporary, error))) {
        fs::remove(temporary, error);
    }
    if (!writeDurably(temporary, contents, Opening::kMade, replacing ? &file : nullptr)) {
        return false;
    }
    if (renameDurably(temporary, file)) {
        return true;
    }
    fs::remove(temporary, error);
    return false;
}

}  // namespace

bool replaceFileContents(const std::string& path, std::string_view contents) {
    const fs::path file = linkedFile(path);
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (!fs::exists(status)) {
        return writeBesideAndRename(file, contents, false) || writeInPlace(file, contents);
    }
    // Writing the file itself would be refused: so is its replacement.
    if (!mayWrite(file)) {
        return false;
    }
    // A rename would part the names of a file with several hard links, and put a plain file
    // where a device or a pipe stood.
    if (!fs::is_regular_file(status) || fs::hard_link_count(file, error) > 1) {
        return writeInPlace(file, contents);
    }
    return writeBesideAndRename(file, contents, true) || writeInPlace(file, contents);
}

NewFile makeFile(const std::string& path, std::string_view contents) {
    const fs::path file = linkedFile(path);
    std::error_code error;
    if (fs::exists(fs::symlink_status(file, error))) {
        return NewFile::kExists;
    }
    return writeDurably(file, contents, Opening::kMade, nullptr) ? NewFile::kMade
                                                                 : NewFile::kFailed;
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
            // Joined as paths, so that a data directory given with a slash at its end does
            // not show a doubled one.
            return (fs::path(dataDirectory()) /
                    nativeSeparators(programPath.substr(std::string(dataPrefix).size())))
                .string();
        }
    }
    return nativeSeparators(programPath);
}

namespace {

constexpr const char* kTooLarge = "larger than 4 GB, the most these programs read of a file";

}  // namespace

std::string readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    std::error_code failure;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return fs::exists(path, failure) ? "cannot open it for reading" : "no such file";
    }
    const bool sized = fs::is_regular_file(path, failure);
    const std::uintmax_t size = sized ? fs::file_size(path, failure) : 0;
    if (!failure && size > kLargestFileRead) {
        return kTooLarge;
    }
    // A byte more than the file holds, so that its end is found without growing the room.
    bytes.reserve(static_cast<std::size_t>(size) + 1);
    // Into the room reserved, then (a pipe, a file still growing) in chunks.
    constexpr std::size_t kChunk = 1 << 20;
    while (in && bytes.size() <= kLargestFileRead) {
        const std::size_t had = bytes.size();
        const std::size_t room = bytes.capacity() > had ? bytes.capacity() - had : kChunk;
        bytes.resize(had + room);
        in.read(reinterpret_cast<char*>(bytes.data() + had), static_cast<std::streamsize>(room));
        bytes.resize(had + static_cast<std::size_t>(in.gcount()));
    }
    if (bytes.size() > kLargestFileRead) {
        bytes.clear();
        return kTooLarge;
    }
    return in.eof() && !in.bad() ? "" : "cannot read it";
}

}  // namespace platform
