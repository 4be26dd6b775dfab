/*
 * Implements the test helpers for temporary folders, environment variables and pipes with the
 * Windows API and C runtime. Named pipes live outside the file system here, so pipePath() builds a
 * name from the folder's, makeFifo() only checks it, and writeBytes() goes through
 * openForWriting(), which tells pipes from files by their prefix.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

#include "tests/support/TestSupport.h"

namespace testsupport {
namespace {

constexpr char kPipePrefix[] = "\\\\.\\pipe\\";
// A stream input makes its pipe when it opens; a writer may come while it is busy with the
// writer before.
constexpr DWORD kPipeWaitMs = 5000;

std::system_error lastError(const std::string& what) {
    return std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

HANDLE openForWriting(const std::string& path) {
    // A pipe must already exist and is opened for plain writing; a file is created when absent and
    // appended to.
    const bool pipe = path.rfind(kPipePrefix, 0) == 0;
    for (;;) {
        const HANDLE handle =
            CreateFileA(path.c_str(), pipe ? GENERIC_WRITE : FILE_APPEND_DATA,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        pipe ? OPEN_EXISTING : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a busy pipe that comes free within the wait leads to another try. The open is
        // repeated because another writer may take the free pipe first; any other outcome, success
        // or failure, goes to the caller.
        if (handle != INVALID_HANDLE_VALUE || !pipe || GetLastError() != ERROR_PIPE_BUSY ||
            !WaitNamedPipeA(path.c_str(), kPipeWaitMs)) {
            return handle;
        }
    }
}

}  // namespace

TempDir::TempDir() {
    std::random_device random;
    for (int attempt = 0; attempt < 100 && root.empty(); ++attempt) {
        const auto candidate =
            std::filesystem::temp_directory_path() / ("kovex-test-" + std::to_string(random()));
        // create_directory returns false for a folder that already exists, so a name in use leads
        // to another random number, up to 100 tries.
        if (std::filesystem::create_directory(candidate)) {
            root = candidate.string();
        }
    }
    if (root.empty()) {
        throw std::runtime_error("no fresh folder in the temporary directory");
    }
}

std::string TempDir::pipePath(const std::string& name) const {
    // With the folder kovex-test-42 the name in becomes \\.\pipe\kovex-test-42-in, so tests with
    // different folders do not meet on one pipe.
    return kPipePrefix + std::filesystem::path(root).filename().string() + "-" + name;
}

ScopedEnv::ScopedEnv(const char* variable, const std::string& value) : name(variable) {
    if (const char* old = std::getenv(variable)) {
        previous = old;
    }
    _putenv_s(variable, value.c_str());
}

ScopedEnv::~ScopedEnv() {
    // An empty value removes the variable.
    _putenv_s(name.c_str(), previous ? previous->c_str() : "");
}

void makeFifo(const std::string& path) {
    if (path.rfind(kPipePrefix, 0) != 0) {
        throw std::invalid_argument("not a pipe path: " + path);
    }
}

int typedInput(const std::string& text) {
    int fds[2];
    // The pipe is sized to hold the whole text, as nobody reads until this returns; the extra byte
    // keeps the size above zero for an empty text. Binary mode leaves line ends as they are.
    if (_pipe(fds, static_cast<unsigned>(text.size()) + 1, _O_BINARY) != 0 ||
        _write(fds[1], text.data(), static_cast<unsigned>(text.size())) !=
            static_cast<int>(text.size())) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    _close(fds[1]);
    return fds[0];
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const HANDLE handle = openForWriting(path);
    if (handle == INVALID_HANDLE_VALUE) {
        throw lastError("open " + path);
    }
    DWORD written = 0;
    const BOOL ok =
        WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(handle);
    // The bytes go out in one call, so a short count is a failure too.
    if (!ok || written != bytes.size()) {
        throw lastError("write " + path);
    }
}

}  // namespace testsupport
