/*
 * Writes straight to the descriptor, past any stream buffer, continuing after a short write.
 */
#include "toolkit/platform/ConsoleOutput.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

void writeConsoleItem(const std::string& item) {
    std::size_t written = 0;
    while (written < item.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, item.data() + written, item.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Any failure but an interruption drops the rest silently.
        if (n <= 0) {
            return;
        }
        written += static_cast<std::size_t>(n);
    }
}

}  // namespace platform
