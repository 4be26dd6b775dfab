/*
 * Checks Console on a pipe, where the test plays the typist, and on a pseudo-terminal, where the
 * terminal's modes matter too. The pipe tests cover keys, words and numbers, and then the main
 * loop's wait, which must end on input, a wake-up, a signal or its deadline. Tests that raise
 * signals or exit run in a child process through EXPECT_EXIT, so the signal state they leave does
 * not reach the other tests. Waits are measured against a deadline far away, so an early end
 * stands out clearly even on a slow machine.
 */
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/TestSupport.h"
#include "toolkit/platform/Console.h"
#include "toolkit/platform/LoopWakeup.h"
#include "toolkit/platform/MillisecondCounter.h"

using platform::Console;
using platform::LoopWakeup;
using platform::millisecondCounter;
using Result = Console::ReadResult;

namespace {

// Far enough off that a wait which ends on anything but its deadline ends long before it.
constexpr int kLongWaitMs = 20000;

// Milliseconds the console's wait took, given a deadline so many milliseconds from now.
std::int64_t timeWaiting(Console& console, int deadlineMs) {
    const std::int64_t start = millisecondCounter();
    console.waitForInput(start + deadlineMs);
    return millisecondCounter() - start;
}

// A console over the reading end of a pipe the test types into.
class PipeConsole : public ::testing::Test {
  protected:
    PipeConsole() {
        EXPECT_EQ(::pipe(fds), 0);
        console = std::make_unique<Console>(fds[0]);
    }
    // The console goes first, while the descriptor it was built on is still open.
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
            // Marks the writing end as closed, so the destructor does not close it a second time
            // after a test has done so.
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
    // The byte 0xff must come back as 255, because -1 is what readKey returns at the end of the
    // input.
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
    // The cases share one console, so a word left unread would spoil the next one. The last number
    // does not fit in a 32-bit int and counts as no number.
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
    // "3x" gives 3 and "-12;" gives -12, with the rest of each word dropped, while "x3" and a lone
    // "-" give no number. The last read also takes its line end, so the next key is 'z'.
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
    // Had the line end been left in the input, this would return '\n' instead of 'z'.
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
    // No space or line end follows the word, so only the closed pipe tells the reader that it is
    // complete.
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
    // Nothing is typed and the pipe stays open, so both reads would block for good if they did not
    // notice the signal. Death by SIGTERM would also fail the test, since the child has to exit
    // with code 0.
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

TEST_F(PipeConsole, TheMainLoopsWaitEndsOnEachOfItsCausesWhileItSleeps) {
    struct Cause {
        const char* name;
        std::function<void()> happen;
    };
    const Cause causes[] = {
        {"a key typed", [this] { type("k"); }},
        {"a wake-up raised", [] { LoopWakeup::shared().raise(); }},
    };
    for (const Cause& cause : causes) {
        // The pause gives the main thread time to fall asleep in its wait before the cause
        // happens.
        std::thread other([&] {
            platform::sleepMilliseconds(100);
            cause.happen();
        });
        EXPECT_LT(timeWaiting(*console, kLongWaitMs), kLongWaitMs / 2) << cause.name;
        other.join();
        // Takes the typed key out, or it would end the next cause's wait before that cause
        // happened.
        while (console->keyWaiting()) {
            console->readKey();
        }
    }
}

TEST_F(PipeConsole, TheWaitLastsUntilItsDeadlineWhenNothingHappens) {
    const std::int64_t deadline = millisecondCounter() + 150;
    console->waitForInput(deadline);
    EXPECT_GE(millisecondCounter(), deadline);
    const std::int64_t start = millisecondCounter();
    // A deadline already past must return at once instead of turning into an endless or very long
    // wait.
    console->waitForInput(start - 5);
    EXPECT_LT(millisecondCounter() - start, kLongWaitMs / 2) << "a deadline passed already";
}

TEST_F(PipeConsole, AWakeUpRaisedBeforeTheWaitEndsItAtOnceAndOnlyOnce) {
    // Two raises before a wait count as one: the first wait uses them up, and the second lasts
    // until its deadline.
    LoopWakeup::shared().raise();
    LoopWakeup::shared().raise();
    EXPECT_LT(timeWaiting(*console, kLongWaitMs), kLongWaitMs / 2);
    const std::int64_t deadline = millisecondCounter() + 100;
    console->waitForInput(deadline);
    EXPECT_GE(millisecondCounter(), deadline) << "the wake-up was not lowered";
}

TEST_F(PipeConsole, BufferedKeysEndTheWaitAtOnce) {
    type("ab");
    ASSERT_TRUE(console->keyWaiting());
    EXPECT_EQ(console->readKey(), 'a');
    // By now 'b' may be held in the console and no longer in the pipe, where a wait that looked
    // only at the descriptor would sleep on.
    EXPECT_LT(timeWaiting(*console, kLongWaitMs), kLongWaitMs / 2);
    EXPECT_EQ(console->readKey(), 'b');
}

TEST_F(PipeConsole, AnInputThatHasEndedDoesNotKeepWakingTheWait) {
    closeInput();
    // Lets the console find the end of the input. A pipe without a writer stays readable, so a
    // wait that kept watching it would return at once every time and the main loop would spin.
    EXPECT_FALSE(console->keyWaiting());
    const std::int64_t deadline = millisecondCounter() + 100;
    console->waitForInput(deadline);
    EXPECT_GE(millisecondCounter(), deadline);
}

TEST_F(PipeConsole, AnEndingSignalJustBeforeTheWaitEndsItAtOnce) {
    // The signal has already been handled when the wait starts, so it cannot interrupt the sleep;
    // the wait has to look for the pending signal itself.
    EXPECT_EXIT(
        {
            Console::standardInput();
            std::raise(SIGTERM);
            const bool ended = timeWaiting(*console, kLongWaitMs) < kLongWaitMs / 2 &&
                               Console::pendingSignal() == SIGTERM;
            std::exit(ended ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(PipeConsole, AnEndingSignalOnAnotherThreadEndsTheWait) {
    // The other thread must start before SIGTERM is blocked, because a new thread inherits the
    // signal mask. The signal sent to the process then goes to that thread, and the main thread's
    // sleep is not interrupted directly.
    EXPECT_EXIT(
        {
            Console::standardInput();
            // Only the other thread can take the signal, as when it lands on a MIDI input thread.
            sigset_t ending;
            sigemptyset(&ending);
            sigaddset(&ending, SIGTERM);
            std::thread other([] {
                // Leaves time for the main thread to block the signal and begin its wait.
                platform::sleepMilliseconds(100);
                ::kill(::getpid(), SIGTERM);
            });
            pthread_sigmask(SIG_BLOCK, &ending, nullptr);
            const bool ended = timeWaiting(*console, kLongWaitMs) < kLongWaitMs / 2;
            other.join();
            std::exit(ended && Console::pendingSignal() == SIGTERM ? 0 : 2);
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

    // Reads the modes through the test's own slave descriptor; they belong to the terminal, so
    // changes made through any other descriptor for it show here too.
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
    // The terminal must start in line mode, or the check at the end could not tell restored modes
    // from ones that were never changed.
    ASSERT_TRUE(before & ICANON);
    {
        Console console(slave);
        EXPECT_EQ(localFlags() & (ICANON | ECHO), 0u);
        // Signal keys such as Ctrl-C must keep working while echo and line editing are off.
        EXPECT_TRUE(localFlags() & ISIG);
        ASSERT_EQ(::write(master, "q", 1), 1);
        EXPECT_EQ(console.readKey(), 'q');
    }
    EXPECT_EQ(localFlags(), before);
}

TEST_F(TerminalConsole, AnErrorExitRestoresTheTerminal) {
    const tcflag_t before = localFlags();
    // std::exit does not run the destructors of local objects, so the terminal has to be restored
    // by something that runs at exit. The child shares the terminal with the parent, which can
    // therefore check the modes afterwards. Code 1 means line mode really was off before the exit,
    // and 2 that it was not.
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
        // Typing before readInt has switched line mode or echo back on could leave the digits
        // unechoed, so the typist waits for the change.
        testsupport::waitFor([this] { return (localFlags() & (ICANON | ECHO)) != 0; });
        ASSERT_EQ(::write(master, "42\n", 3), 3);
    });
    int value = 0;
    EXPECT_EQ(console.readInt(value), Result::Ok);
    typist.join();
    EXPECT_EQ(value, 42);
    // The modes for single keys are back in force once the number has been read.
    EXPECT_EQ(localFlags() & (ICANON | ECHO), 0u);
    char echoed[16] = {};
    // Reading one byte less than the buffer holds keeps the final zero that ends the string. Only
    // the first two characters are compared, since the echo of the line end may follow them.
    EXPECT_GT(::read(master, echoed, sizeof echoed - 1), 0);
    EXPECT_EQ(std::string(echoed).substr(0, 2), "42");
}

}  // namespace
