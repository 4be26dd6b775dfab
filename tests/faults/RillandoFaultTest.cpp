// rillando when its devices fail under it, and when it is ended in the middle of things.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/ConductorStage.h"
#include "tests/e2e/PtyProgram.h"
#include "tests/support/TestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr const char* kMenuBottom = e2e::ConductorStage::kMenuBottom;
constexpr const char* kSilenced = "Silencing synthesizer ... done.\n";

// The reading end of a FIFO the program writes its synthesizer messages to, gathering all it has
// read. Its pipe holds a single page, so a program that plays on fills it soon.
class FifoReader {
  public:
    explicit FifoReader(const std::string& path) : path(path) { open(); }
    ~FifoReader() { close(); }

    void open() {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ::fcntl(fd, F_SETPIPE_SZ, 4096);
    }
    void close() {
        if (fd >= 0) {
            drain();
            ::close(fd);
            fd = -1;
        }
    }
    void drain() {
        std::uint8_t buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
    }
    std::vector<e2e::MidiMessage> messages() {
        drain();
        return e2e::messagesOf(bytes);
    }

  private:
    std::string path;
    int fd = -1;
    Bytes bytes;
};

// A serial line the test holds the other end of: its bytes come raw, and closing the test's
// end hangs the line up under the program.
class SerialLine {
  public:
    SerialLine() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(master, 0);
        EXPECT_EQ(::grantpt(master), 0);
        EXPECT_EQ(::unlockpt(master), 0);
        path = ::ptsname(master);
        // Held open until the hang-up, so the raw settings stay while the program opens it.
        slave = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios settings{};
        ::tcgetattr(slave, &settings);
        ::cfmakeraw(&settings);
        ::tcsetattr(slave, TCSANOW, &settings);
    }
    ~SerialLine() { hangUp(); }

    void send(const Bytes& bytes) { ASSERT_EQ(::write(master, bytes.data(), bytes.size()), 3); }
    void hangUp() {
        for (int* fd : {&slave, &master}) {
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        }
    }

    std::string path;

  private:
    int master = -1;
    int slave = -1;
};

// rillando with one synthesizer output and one keyboard input, each at a path the test chooses.
class RillandoFaults : public ::testing::Test {
  protected:
    std::string synthPath() const { return dir.file("synth"); }
    std::string keysPath() const { return dir.file("keys"); }

    // With spares, a second output and a second input follow the chosen ones.
    void start(const std::string& keys, bool spares = false) {
        std::string synths = "Synth=" + synthPath();
        std::string keyboards = "Keys=" + keys;
        if (spares) {
            synths += ";Spare synth=" + dir.file("spare-synth");
            keyboards += ";Spare keys=" + dir.file("spare-keys");
            testsupport::writeText(dir.file("spare-keys"), "");
        }
        program = std::make_unique<e2e::PtyProgram>(
            RILLANDO_BINARY,
            e2e::PtyProgram::Environment{{"KOVEX_MIDI_API", "none"},
                                         {"KOVEX_MIDI_OUT", synths},
                                         {"KOVEX_MIDI_IN", keyboards}},
            dir.path());
    }
    void startReady(const std::string& keys) {
        start(keys);
        ASSERT_TRUE(program->waitForText(kMenuBottom)) << program->screen();
    }
    void startWithKeysFifo() {
        testsupport::makeFifo(keysPath());
        startReady(keysPath());
    }
    void strikeFifo(int key) {
        testsupport::writeBytes(keysPath(), {0x90, static_cast<std::uint8_t>(key), 100});
    }
    std::vector<e2e::MidiMessage> synthFile() const {
        return e2e::messagesOf(testsupport::readFileBytes(synthPath()));
    }
    bool soundsInFile() const {
        return testsupport::waitFor([&] { return !e2e::soundingNotes(synthFile()).empty(); });
    }
    void expectTerminalRestored() const {
        EXPECT_EQ(program->currentSettings().c_lflag, program->initialSettings().c_lflag);
    }
    // The program answers keys, and Q ends it with status 0.
    void expectGoesOnAndQuits() {
        program->type("S");
        EXPECT_TRUE(program->waitForText(kSilenced)) << program->screen();
        program->type("Q");
        EXPECT_EQ(program->waitForExit(), 0) << program->screen();
        expectTerminalRestored();
    }

    testsupport::TempDir dir;
    std::unique_ptr<e2e::PtyProgram> program;
};

TEST_F(RillandoFaults, KeyboardFifoWhosePathVanishesLeavesTheProgramPlaying) {
    startWithKeysFifo();
    strikeFifo(60);
    ASSERT_TRUE(program->waitForText("UP:   StartKey = 60")) << program->screen();
    ASSERT_EQ(std::remove(keysPath().c_str()), 0);
    // The computer keyboard still plays.
    program->type("z");
    EXPECT_TRUE(soundsInFile());
    expectGoesOnAndQuits();
    EXPECT_TRUE(e2e::soundingNotes(synthFile()).empty());
}

TEST_F(RillandoFaults, KeyboardLineThatHangsUpLeavesTheProgramPlaying) {
    SerialLine line;
    startReady(line.path);
    line.send({0x90, 72, 100});
    ASSERT_TRUE(program->waitForText("UP:   StartKey = 72")) << program->screen();
    line.hangUp();
    program->type("z");
    EXPECT_TRUE(soundsInFile());
    expectGoesOnAndQuits();
    EXPECT_TRUE(e2e::soundingNotes(synthFile()).empty());
}

TEST_F(RillandoFaults, FullOutputPipeNeitherStopsTheProgramNorLeavesANoteOnceDrained) {
    testsupport::makeFifo(synthPath());
    FifoReader reader(synthPath());
    startWithKeysFifo();
    strikeFifo(40);
    ASSERT_TRUE(program->waitForText("UP:   StartKey = 40")) << program->screen();
    // Two silences are more than the pipe holds; the sweep goes on into the full pipe.
    program->type("SS");
    ASSERT_TRUE(program->waitForText(kSilenced));
    ASSERT_TRUE(program->waitForText(kSilenced)) << program->screen();
    strikeFifo(50);
    ASSERT_TRUE(program->waitForText("UP:   StartKey = 50")) << program->screen();
    reader.drain();
    program->type("Q");
    EXPECT_EQ(program->waitForExit(), 0) << program->screen();
    EXPECT_TRUE(e2e::soundingNotes(reader.messages()).empty());
}

TEST_F(RillandoFaults, OutputReaderThatGoesAwayAndComesBackHearsTheNotesEnd) {
    testsupport::makeFifo(synthPath());
    FifoReader reader(synthPath());
    startWithKeysFifo();
    strikeFifo(30);
    ASSERT_TRUE(testsupport::waitFor([&] {
        return !e2e::soundingNotes(reader.messages()).empty();
    })) << program->screen();
    reader.close();
    program->type("S");
    ASSERT_TRUE(program->waitForText(kSilenced)) << program->screen();
    reader.open();
    program->type("Q");
    EXPECT_EQ(program->waitForExit(), 0) << program->screen();
    EXPECT_TRUE(e2e::soundingNotes(reader.messages()).empty());
}

// A signal, or the end of standard input, while a port dialog waits and a sweep sounds.
struct DialogEnding {
    const char* name;
    int signal;          // 0: the dialog is answered with the device number
    const char* answer;  // typed into the dialog when there is no signal
    int status;
    const char* errorLine;  // on the screen before the end, when there is one
};

class RillandoDialogEnding : public RillandoFaults,
                             public ::testing::WithParamInterface<DialogEnding> {};

TEST_P(RillandoDialogEnding, RestoresTheTerminalAndEndsEveryNote) {
    const DialogEnding& c = GetParam();
    testsupport::makeFifo(keysPath());
    start(keysPath(), true);
    ASSERT_TRUE(program->waitForText("Type port number choice here: ")) << program->screen();
    program->type("0 0\n");
    ASSERT_TRUE(program->waitForText(kMenuBottom)) << program->screen();
    strikeFifo(40);
    ASSERT_TRUE(soundsInFile()) << program->screen();
    program->type("I");
    ASSERT_TRUE(program->waitForText("Type port number choice here: ")) << program->screen();
    if (c.signal != 0) {
        program->sendSignal(c.signal);
    } else {
        ASSERT_TRUE(program->waitForLineInput());
        program->type(c.answer);
    }
    EXPECT_EQ(program->waitForExit(), c.status) << program->screen();
    if (c.errorLine != nullptr) {
        EXPECT_NE(program->screen().find(c.errorLine), std::string::npos) << program->screen();
    }
    expectTerminalRestored();
    EXPECT_TRUE(e2e::soundingNotes(synthFile()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RillandoDialogEnding,
    ::testing::Values(DialogEnding{"Terminate", SIGTERM, nullptr, 128 + SIGTERM, nullptr},
                      DialogEnding{"Interrupt", SIGINT, nullptr, 128 + SIGINT, nullptr},
                      DialogEnding{"EndOfInput", 0, "\x04", 1,
                                   "Error: standard input ended before a MIDI port was chosen."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
