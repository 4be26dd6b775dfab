#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

#include "tests/support/TestSupport.h"
#include "toolkit/platform/Console.h"

using platform::Console;
using Result = Console::ReadResult;

namespace {

// A console over the reading end of a pipe the test types into.
class PipeConsole : public ::testing::Test {
  protected:
    PipeConsole() {
        EXPECT_EQ(::pipe(fds), 0);
        console = std::make_unique<Console>(fds[0]);
    }
    ~PipeConsole() override {
        console.reset();
        ::close(fds[0]);
        closeInput();
    }

    void type(const std::string& text) {
        ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void closeInput() {
        if (fds[1] >= 0) {
            ::close(fds[1]);
            fds[1] = -1;
        }
    }

    int fds[2] = {-1, -1};
    std::unique_ptr<Console> console;
};

TEST_F(PipeConsole, KeysArriveInOrderWithoutBlockingWhenNoneWaits) {
    EXPECT_FALSE(console->keyWaiting());
    type("a\xff\n");
    EXPECT_TRUE(console->keyWaiting());
    EXPECT_EQ(console->readKey(), 'a');
    EXPECT_EQ(console->readKey(), 0xff);
    EXPECT_EQ(console->readKey(), '\n');
    EXPECT_FALSE(console->keyWaiting());
}

TEST_F(PipeConsole, NumberReadsTakeOneWordEach) {
    struct Case {
        const char* typed;
        Result result;
        int value;
    };
    const Case cases[] = {
        {"12\n", Result::Ok, 12},
        {"  \n\t-3 ", Result::Ok, -3},
        {"+7\n", Result::Ok, 7},
        {"abc\n", Result::NotANumber, 0},
        {"12abc\n", Result::NotANumber, 0},
        {"99999999999\n", Result::NotANumber, 0},
    };
    for (const Case& c : cases) {
        type(c.typed);
        int value = 0;
        EXPECT_EQ(console->readInt(value), c.result) << c.typed;
        EXPECT_EQ(value, c.value) << c.typed;
    }
}

// A leading-number read takes what a formatted integer read takes and drops the rest of the word;
// the next word is left for the next read.
TEST_F(PipeConsole, LeadingNumberReadsTakeTheNumberAWordStartsWith) {
    struct Read {
        Result result;
        int value;
    };
    type("3x 7\n-12; +5\nx3 -\nz");
    const Read reads[] = {{Result::Ok, 3}, {Result::Ok, 7},         {Result::Ok, -12},
                          {Result::Ok, 5}, {Result::NotANumber, 0}, {Result::NotANumber, 0}};
    for (const Read& read : reads) {
        int value = 0;
        EXPECT_EQ(console->readLeadingInt(value), read.result) << read.value;
        EXPECT_EQ(value, read.value);
    }
    EXPECT_EQ(console->readKey(), 'z');
}

TEST_F(PipeConsole, AnswersOnOneLineServeSuccessiveReadsAndTheLineEndIsNoKey) {
    type("2 0\nz");
    int first = -1;
    int second = -1;
    ASSERT_EQ(console->readInt(first), Result::Ok);
    ASSERT_EQ(console->readInt(second), Result::Ok);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(console->readKey(), 'z');
}

TEST_F(PipeConsole, AWordThatIsNoNumberIsConsumed) {
    type("two 2\n");
    int value = 0;
    EXPECT_EQ(console->readInt(value), Result::NotANumber);
    EXPECT_EQ(console->readInt(value), Result::Ok);
    EXPECT_EQ(value, 2);
}

TEST_F(PipeConsole, WordsAreReadWhole) {
    const std::string longName(300, 'n');
    type("score1.p " + longName + "\n");
    std::string word;
    ASSERT_EQ(console->readWord(word), Result::Ok);
    EXPECT_EQ(word, "score1.p");
    ASSERT_EQ(console->readWord(word), Result::Ok);
    EXPECT_EQ(word, longName);
}

TEST_F(PipeConsole, EndOfInputEndsReadsButKeepsALastWord) {
    type("last");
    closeInput();
    std::string word;
    EXPECT_EQ(console->readWord(word), Result::Ok);
    EXPECT_EQ(word, "last");
    int value = 0;
    EXPECT_EQ(console->readInt(value), Result::EndOfInput);
    EXPECT_EQ(console->readKey(), -1);
    EXPECT_FALSE(console->keyWaiting());
}

TEST_F(PipeConsole, ACaughtSignalInterruptsWaitingReads) {
    EXPECT_EXIT(
        {
            Console::standardInput();
            std::raise(SIGTERM);
            int value = 0;
            const bool interrupted = console->readInt(value) == Result::Interrupted &&
                                     console->readKey() == -1 &&
                                     Console::pendingSignal() == SIGTERM;
            std::exit(interrupted ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

// A console over a pseudo-terminal, as when a person runs the program.
class TerminalConsole : public ::testing::Test {
  protected:
    TerminalConsole() { EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
    ~TerminalConsole() override {
        ::close(master);
        ::close(slave);
    }

    tcflag_t localFlags() {
        termios mode{};
        ::tcgetattr(slave, &mode);
        return mode.c_lflag;
    }

    int master = -1;
    int slave = -1;
};

TEST_F(TerminalConsole, KeysComeUnechoedAndTheTerminalIsRestored) {
    const tcflag_t before = localFlags();
    ASSERT_TRUE(before & ICANON);
    {
        Console console(slave);
        EXPECT_EQ(localFlags() & (ICANON | ECHO), 0u);
        EXPECT_TRUE(localFlags() & ISIG);
        ASSERT_EQ(::write(master, "q", 1), 1);
        EXPECT_EQ(console.readKey(), 'q');
    }
    EXPECT_EQ(localFlags(), before);
}

TEST_F(TerminalConsole, AnErrorExitRestoresTheTerminal) {
    const tcflag_t before = localFlags();
    EXPECT_EXIT(
        {
            ::dup2(slave, STDIN_FILENO);
            Console::standardInput();
            std::exit((localFlags() & ICANON) == 0 ? 1 : 2);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(localFlags(), before);
}

TEST_F(TerminalConsole, ANumberIsEchoedWhileTyped) {
    Console console(slave);
    std::thread typist([this] {
        testsupport::waitFor([this] { return (localFlags() & (ICANON | ECHO)) != 0; });
        ASSERT_EQ(::write(master, "42\n", 3), 3);
    });
    int value = 0;
    EXPECT_EQ(console.readInt(value), Result::Ok);
    typist.join();
    EXPECT_EQ(value, 42);
    EXPECT_EQ(localFlags() & (ICANON | ECHO), 0u);
    char echoed[16] = {};
    EXPECT_GT(::read(master, echoed, sizeof echoed - 1), 0);
    EXPECT_EQ(std::string(echoed).substr(0, 2), "42");
}

}  // namespace
