// scorec: writes the score file for the text form of a score.
//   scorec score0.txt score0.p

#include <cstdio>
#include <fstream>
#include <vector>

#include "tools/scorec/ScoreCompiler.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: scorec SOURCE.txt SCORE.p\n");
        return 1;
    }
    std::ifstream source(argv[1]);
    if (!source) {
        std::fprintf(stderr, "scorec: cannot read %s\n", argv[1]);
        return 1;
    }
    ScoreCompiler compiler;
    std::vector<std::uint8_t> score;
    if (!compiler.compile(source, score)) {
        std::fprintf(stderr, "scorec: %s: %s\n", argv[1], compiler.getError().c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(score.data()),
              static_cast<std::streamsize>(score.size()));
    if (!out) {
        std::fprintf(stderr, "scorec: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
