// The floor of the latency figures: a process that copies the bytes of one FIFO to another as
// they come, with nothing in between. Usage: bench_relay INPUT OUTPUT
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_relay INPUT OUTPUT\n");
        return 1;
    }
    const int in = ::open(argv[1], O_RDONLY | O_NONBLOCK);
    // Our own writer keeps the input open across the writers that come and go.
    const int keepOpen = ::open(argv[1], O_WRONLY | O_NONBLOCK);
    const int out = ::open(argv[2], O_WRONLY);
    if (in < 0 || keepOpen < 0 || out < 0) {
        std::perror("bench_relay");
        return 1;
    }
    ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
    std::printf("relay ready\n");
    std::fflush(stdout);
    char buffer[4096];
    for (ssize_t n; (n = ::read(in, buffer, sizeof buffer)) > 0;) {
        if (::write(out, buffer, static_cast<size_t>(n)) != n) {
            return 1;
        }
    }
    return 0;
}
