/*
 * Types bytes into a pipe that a console reads, calls routeShellKey for one key at a time, and
 * checks both the returned value and where the key went. A key with a command runs it, a key in
 * "QB" is only returned, and the others also reach the recording program.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "shell/KeyRouting.h"
#include "tests/support/RecordingProgram.h"

namespace {

class KeyRouting : public ::testing::Test {
  protected:
    KeyRouting() {
        EXPECT_EQ(::pipe(fds), 0);
        console = std::make_unique<platform::Console>(fds[0]);
    }
    ~KeyRouting() override {
        console.reset();
        ::close(fds[0]);
        ::close(fds[1]);
    }
    void type(const std::string& keys) {
        ASSERT_EQ(::write(fds[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    int route() { return routeShellKey(*console, commands, "QB", program); }

    int fds[2] = {-1, -1};
    std::unique_ptr<platform::Console> console;
    RecordingProgram program;
    std::vector<int> commandKeys;
    const KeyCommands commands{{'C', [this] { commandKeys.push_back('C'); }}};
};

TEST_F(KeyRouting, EachKeyGoesToItsCommandTheLoopOrTheProgram) {
    EXPECT_EQ(route(), -1);
    const std::string keys = std::string("CQBqc\x1b\xe0", 7) + std::string(1, '\0');
    type(keys);
    for (char key : keys) {
        // 0xe0 must come back as 224, where a signed char would read as -32.
        EXPECT_EQ(route(), static_cast<unsigned char>(key));
    }
    EXPECT_EQ(route(), -1);
    EXPECT_EQ(commandKeys, std::vector<int>{'C'});
    EXPECT_EQ(program.keys, (std::vector<int>{'q', 'c', 0x1b, 0xe0, 0}));
}

TEST_F(KeyRouting, AnEndingSignalReadsAsTheQuitKey) {
    // Runs in a child process, since it ends by exiting. The waiting z shows that the quit key
    // comes first and the program gets nothing.
    EXPECT_EXIT(
        {
            platform::Console::standardInput();
            std::raise(SIGHUP);
            type("z");
            const bool quit = route() == kQuitKey && program.keys.empty();
            std::exit(quit ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
