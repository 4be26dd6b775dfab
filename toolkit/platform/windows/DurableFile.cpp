#include "toolkit/platform/DurableFile.h"

#include <windows.h>

#include <algorithm>

namespace platform {
namespace {

// The attributes a file carries that are the user's choice, kept by its replacement.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool writeAll(HANDLE handle, std::string_view contents) {
    while (!contents.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(contents.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, contents.data(), chunk, &written, nullptr) || written == 0) {
            return false;
        }
        contents.remove_prefix(written);
    }
    return true;
}

}  // namespace

bool writeDurably(const std::filesystem::path& file, std::string_view contents, Opening opening,
                  const std::filesystem::path* model) {
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      opening == Opening::kMade ? CREATE_NEW : OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    // FlushFileBuffers is the system's fsync: the bytes are on the disk when it returns.
    bool written = SetEndOfFile(handle) && writeAll(handle, contents) && FlushFileBuffers(handle);
    written = CloseHandle(handle) && written;
    if (written && model != nullptr) {
        const DWORD attributes = GetFileAttributesW(model->c_str());
        const DWORD kept = attributes & kKeptAttributes;
        written = attributes != INVALID_FILE_ATTRIBUTES &&
                  SetFileAttributesW(file.c_str(), kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
    }
    if (!written && opening == Opening::kMade) {
        DeleteFileW(file.c_str());
    }
    return written;
}

// Write-through: the move is on the disk, the folder's entry with it, when it returns.
bool renameDurably(const std::filesystem::path& from, const std::filesystem::path& to) {
    return MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// A read-only file, or one whose access list denies writing, refuses to open for writing.
bool mayWrite(const std::filesystem::path& file) {
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(handle);
    return true;
}

}  // namespace platform
