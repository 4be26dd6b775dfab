#include "toolkit/platform/DurableFile.h"

#include <windows.h>

#include <algorithm>

namespace platform {
namespace {

// The attributes a file carries that are the user's choice, kept by its replacement.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The system's last error in the portable words the callers tell apart and print; the rest as
// the system numbers them.
std::error_code lastError() {
    const DWORD error = GetLastError();
    switch (error) {
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return std::make_error_code(std::errc::file_exists);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return std::make_error_code(std::errc::no_space_on_device);
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return std::make_error_code(std::errc::permission_denied);
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return std::make_error_code(std::errc::no_such_file_or_directory);
        default:
            return {static_cast<int>(error), std::system_category()};
    }
}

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

std::error_code writeDurably(const std::filesystem::path& file, std::string_view contents,
                             const std::filesystem::path* model) {
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return lastError();
    }
    std::error_code error;
    // FlushFileBuffers is the system's fsync: the bytes are on the disk when it returns.
    if (!writeAll(handle, contents) || !FlushFileBuffers(handle)) {
        error = lastError();
    }
    if (!CloseHandle(handle) && !error) {
        error = lastError();
    }
    if (!error && model != nullptr) {
        const DWORD attributes = GetFileAttributesW(model->c_str());
        const DWORD kept = attributes & kKeptAttributes;
        if (attributes == INVALID_FILE_ATTRIBUTES ||
            !SetFileAttributesW(file.c_str(), kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL)) {
            error = lastError();
        }
    }
    if (error) {
        DeleteFileW(file.c_str());
    }
    return error;
}

// Write-through: the move is on the disk, the folder's entry with it, when it returns.
std::error_code renameDurably(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return lastError();
    }
    return {};
}

// A read-only file, or one whose access list denies writing, refuses to open for writing.
std::error_code mayWrite(const std::filesystem::path& file) {
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return lastError();
    }
    CloseHandle(handle);
    return {};
}

}  // namespace platform
