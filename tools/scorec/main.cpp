// scorec: writes the score file for the text form of a score.
//   scorec score0.txt score0.p

#include <cstdio>
#include <fstream>
#include <vector>

#include "shell/CommandLine.h"
#include "tools/scorec/ScoreCompiler.h"

namespace {

const CommandLine::About kAbout{
    "[OPTION]... SOURCE.txt SCORE.p",
    "Writes the score file that conductor plays, SCORE.p (replaced), from the text of a score,\n"
    "SOURCE.txt: one event a line, the ticks since the previous event, the event's name and its\n"
    "data bytes; keys by number or by name (c4 is 60); \"#\" starts a comment.",
    {{"Files",
      "  It reads SOURCE.txt and writes SCORE.p, and nothing else. man scorec lists the\n"
      "  events.\n"}}};

}  // namespace

int main(int argc, char** argv) {
    CommandLine line("scorec", kAbout);
    if (const std::optional<int> status = line.parse(argc, argv)) {
        return *status;
    }
    if (line.operands().size() != 2) {
        std::fprintf(stderr, "usage: scorec SOURCE.txt SCORE.p\n");
        return 1;
    }
    const char* sourcePath = line.operands()[0].c_str();
    const char* scorePath = line.operands()[1].c_str();
    std::ifstream source(sourcePath);
    if (!source) {
        std::fprintf(stderr, "scorec: cannot read %s\n", sourcePath);
        return 1;
    }
    ScoreCompiler compiler;
    std::vector<std::uint8_t> score;
    if (!compiler.compile(source, score)) {
        std::fprintf(stderr, "scorec: %s: %s\n", sourcePath, compiler.getError().c_str());
        return 1;
    }
    std::ofstream out(scorePath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(score.data()),
              static_cast<std::streamsize>(score.size()));
    if (!out) {
        std::fprintf(stderr, "scorec: cannot write %s\n", scorePath);
        return 1;
    }
    return 0;
}
