/*
 * Puts a small tmpfs over a folder, inside a mount namespace private to the process, and takes it
 * away again on destruction. When either step of the constructor fails, the reason goes into
 * `why`, and the destructor then has nothing to unmount.
 */
#include "tests/support/SmallDisk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace testsupport {

SmallDisk::SmallDisk(const std::string& where, int kilobytes) : folder(where) {
    // Private, so that the mount is never seen outside the namespace.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why = std::string("no mount namespace can be made here (") + std::strerror(errno) +
              "); run the test as root";
        return;
    }
    const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0777";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        why = std::string("no tmpfs can be mounted (") + std::strerror(errno) + ")";
    }
}

SmallDisk::~SmallDisk() {
    if (why.empty()) {
        ::umount2(folder.c_str(), MNT_DETACH);
    }
}

void SmallDisk::fill(std::size_t freeBytes) {
    const std::string filler = folder + "/filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    const std::vector<char> page(4096, 'x');
    while (::write(fd, page.data(), page.size()) > 0) {
    }
    // The writes stop when the disk has no page left, so the filler's length is all the room there
    // was. With 65536 bytes of it and 4096 asked free, the cut leaves 61440.
    const off_t full = ::lseek(fd, 0, SEEK_END);
    const off_t left = full - static_cast<off_t>(freeBytes);
    if (::ftruncate(fd, left > 0 ? left : 0) != 0) {
        why = "the filler could not be cut";
    }
    ::close(fd);
}

}  // namespace testsupport
