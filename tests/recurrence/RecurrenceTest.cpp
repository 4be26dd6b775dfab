/*
 * Runs the recurrence program as a child process and checks its standard output and exit status.
 * Arguments go in through execv and the output comes back through a pipe, which is read to its end
 * before the child is reaped. The expected text is compared byte for byte, including number
 * formatting.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The exit status is -1 when the pipe could not be made or the child did not exit normally.
struct RunResult {
    std::string output;
    int exitStatus;
};

// Runs the program with the given argv[0] and arguments, collecting its standard output.
RunResult runRecurrence(const std::string& invokedAs, const std::vector<std::string>& args) {
    std::vector<std::string> words{invokedAs};
    words.insert(words.end(), args.begin(), args.end());
    // These pointers refer to the strings in words, which must not change size from here on.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {"", -1};
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        // The file to run is fixed, while argv[0] is whatever the caller chose; the usage test
        // depends on that difference.
        execv(RECURRENCE_PATH, argv.data());
        // Reached only if execv fails. _exit leaves without running the test process's exit
        // handlers or flushing its copied buffers.
        _exit(127);
    }
    // The parent must give up its own write end, or the read below would never see the end of the
    // output.
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    ssize_t got;
    // Reading comes before waitpid, since a child that filled the pipe would otherwise block and
    // never exit.
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Uses default stream formatting, so infinity and NaN are spelled as the platform's library spells
// them.
std::string streamed(const std::vector<double>& values) {
    std::ostringstream out;
    for (double value : values) {
        out << value << '\n';
    }
    return out.str();
}

TEST(RecurrenceUsage, NamesTheProgramAsInvokedAndFails) {
    const RunResult run = runRecurrence("./some/name-it-was-given", {});
    EXPECT_EQ(run.output,
              "Usage: ./some/name-it-was-given repetitions x[0] x[-1]\n"
              "   Suggested values: \n"
              "      x[0]  = 1.99\n"
              "      x[-1] = 1.99\n"
              "\n");
    EXPECT_EQ(run.exitStatus, 1);
}

struct SequenceCase {
    const char* name;
    std::vector<std::string> args;
    std::string expected;
};

void PrintTo(const SequenceCase& sequence, std::ostream* out) {
    for (const std::string& arg : sequence.args) {
        *out << '"' << arg << "\" ";
    }
}

class RecurrenceSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(RecurrenceSequence, PrintsTheValuesByteForByte) {
    const RunResult run = runRecurrence("recurrence", GetParam().args);
    EXPECT_EQ(run.output, GetParam().expected);
    EXPECT_EQ(run.exitStatus, 0);
}

// The output starts with x[-1], followed by as many values as the count says, so 0 or less prints
// one line. Each next value is (x - 1) * x divided by the value before x: from 3 and 1.99 it is 2
// * 3 / 1.99 = 3.01508. In UnusableText the count is 2 and x[0] is 0, so the last value is -1 * 0
// / 1, a negative zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecurrenceSequence,
    ::testing::Values(
        SequenceCase{"FourRepetitions", {"4"}, "1.99\n1.99\n0.99\n-0.00497487\n0.00505012\n"},
        SequenceCase{"NoRepetitions", {"0"}, "1.99\n"},
        SequenceCase{"NegativeRepetitions", {"-3"}, "1.99\n"},
        SequenceCase{"FirstValueGiven", {"2", "3"}, "1.99\n3\n3.01508\n"},
        SequenceCase{"BothValuesGiven", {"1", "2", "0.5"}, "0.5\n2\n"},
        // Unusable text converts to 0; the count stops at its first unusable character.
        SequenceCase{"WordForTheCount", {"many"}, "1.99\n"},
        SequenceCase{"UnusableText", {" +2x", "seed", "1"}, "1\n0\n-0\n"},
        SequenceCase{"ExtraArgumentIgnored", {"1", "2", "0.5", "ignored"}, "0.5\n2\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecurrenceDivision, ByZeroCarriesInfinityAndNanThrough) {
    // x[-1] = 0 makes x[1] infinite; inf * (inf - 1) / inf is then not a number.
    const double inf = std::numeric_limits<double>::infinity();
    // Computed with the same operations as the sequence instead of taken from numeric_limits,
    // because a stream may print the sign of a NaN.
    const double nan = (inf - 1) * inf / inf;
    const RunResult run = runRecurrence("recurrence", {"4", "2", "0"});
    EXPECT_EQ(run.output, streamed({0, 2, inf, inf, nan}));
    EXPECT_EQ(run.exitStatus, 0);
}

}  // namespace
