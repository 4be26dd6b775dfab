#include "toolkit/platform/FilePaths.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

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

// The system's words for a failure as the end of a line: "no space left on device".
FileWrite failed(const std::error_code& error) {
    std::string words = error.message();
    if (!words.empty()) {
        words[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0])));
    }
    return {FileWrite::kFailed, words, error == std::errc::no_space_on_device};
}

FileWrite refused(const char* why) {
    return {FileWrite::kFailed, why, false};
}

// A name beside the file for its new contents: the file's own name, a word of chance and
// ".tmp", so that it is no user's file and says what it is should a power cut leave it there.
fs::path nameBeside(const fs::path& file) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 chance{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string word(6, ' ');
    for (char& letter : word) {
        letter = kLetters[pick(chance)];
    }
    fs::path name = file;
    name += "." + word + ".tmp";
    return name;
}

// The new contents are made beside the file under a name of their own, with its owner, group
// and permission bits where it exists, and renamed over it; a file made afresh takes the usual
// ones. A name that another took in the meantime is passed over for a new one.
FileWrite writeBesideAndRename(const fs::path& file, std::string_view contents, bool replacing) {
    constexpr int kNames = 100;
    std::error_code error = std::make_error_code(std::errc::file_exists);
    for (int tried = 0; tried < kNames && error == std::errc::file_exists; ++tried) {
        const fs::path temporary = nameBeside(file);
        error = writeDurably(temporary, contents, replacing ? &file : nullptr);
        if (!error) {
            error = renameDurably(temporary, file);
            if (error) {
                std::error_code ignored;
                fs::remove(temporary, ignored);
                return failed(error);
            }
        }
    }
    if (error == std::errc::operation_not_permitted && replacing) {
        return refused("a new file in its place could not keep its owner and group");
    }
    return error ? failed(error) : FileWrite{FileWrite::kWritten, "", false};
}

}  // namespace

FileWrite replaceFileContents(const std::string& path, std::string_view contents) {
    const fs::path file = linkedFile(path);
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (!fs::exists(status)) {
        return writeBesideAndRename(file, contents, false);
    }
    // A rename would put a plain file where a device, a pipe or a folder stood, and part the
    // names of a file with several hard links; written in place, the file would be cut by a
    // write that fails.
    if (!fs::is_regular_file(status)) {
        return refused("it is not a plain file");
    }
    if (fs::hard_link_count(file, error) > 1) {
        return refused("it has other hard links, which a new file in its place would part");
    }
    // Writing the file itself would be refused: so is its replacement.
    if (const std::error_code refusal = mayWrite(file)) {
        return failed(refusal);
    }
    return writeBesideAndRename(file, contents, true);
}

FileWrite makeFile(const std::string& path, std::string_view contents) {
    const fs::path file = linkedFile(path);
    std::error_code error;
    if (fs::exists(fs::symlink_status(file, error))) {
        return {FileWrite::kExists, "it exists", false};
    }
    error = writeDurably(file, contents, nullptr);
    if (error == std::errc::file_exists) {
        return {FileWrite::kExists, "it exists", false};
    }
    return error ? failed(error) : FileWrite{FileWrite::kWritten, "", false};
}

FileWrite replaceFileContents(const std::string& path, const std::vector<std::uint8_t>& contents) {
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
