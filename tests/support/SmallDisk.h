#pragma once

#include <cstddef>
#include <string>

namespace testsupport {

// A disk of a few kilobytes of the test's own: a tmpfs mounted on a folder, in a mount
// namespace that the test's process enters first, so that no other process on the machine
// sees it, and the programs the test starts afterwards do. It needs the right to make
// namespaces (root's); where it cannot be made, problem() says why, for the test to skip.
// Linux only.
class SmallDisk {
  public:
    SmallDisk(const std::string& folder, int kilobytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Empty when the disk is there.
    const std::string& problem() const { return why; }
    // Fills the disk with a file of its own ("filler") until no more than `freeBytes` are left
    // (in whole pages: the smallest piece the disk gives out).
    void fill(std::size_t freeBytes = 0);

  private:
    std::string folder;
    std::string why;
};

}  // namespace testsupport
