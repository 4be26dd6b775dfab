#include "toolkit/platform/DurableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

bool writeAll(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = EIO;
            }
            return false;
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Only root may give a file away, and a user only to a group of theirs: where the model's
// owner or group cannot be given, the file would change hands, so it is not made.
bool takeOwnerAndMode(int fd, const std::filesystem::path& model) {
    struct stat wanted;
    struct stat made;
    if (::stat(model.c_str(), &wanted) != 0 || ::fstat(fd, &made) != 0) {
        return false;
    }
    if ((made.st_uid != wanted.st_uid || made.st_gid != wanted.st_gid) &&
        ::fchown(fd, wanted.st_uid, wanted.st_gid) != 0) {
        return false;
    }
    // After the owner: a change of owner clears the set-user-ID bits.
    return ::fchmod(fd, wanted.st_mode & 07777) == 0;
}

std::error_code lastError() {
    return {errno, std::generic_category()};
}

}  // namespace

std::error_code writeDurably(const std::filesystem::path& file, std::string_view contents,
                             const std::filesystem::path* model) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        return lastError();
    }
    std::error_code error;
    if (!(model == nullptr || takeOwnerAndMode(fd, *model)) || !writeAll(fd, contents) ||
        ::fsync(fd) != 0) {
        error = lastError();
    }
    // A full disk may show only at the close, on a file system that writes late.
    if (::close(fd) != 0 && !error) {
        error = lastError();
    }
    if (error) {
        ::unlink(file.c_str());
    }
    return error;
}

std::error_code renameDurably(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return lastError();
    }
    // The rename is done whatever the folder's sync says; a file system that cannot sync a
    // folder keeps its names by other means.
    const std::filesystem::path folder = to.has_parent_path() ? to.parent_path() : ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return {};
}

std::error_code mayWrite(const std::filesystem::path& file) {
    // Without blocking: a FIFO with no reader refuses rather than waits.
    const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return lastError();
    }
    ::close(fd);
    return {};
}

}  // namespace platform
