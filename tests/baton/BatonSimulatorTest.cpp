/*
 * Runs batonsim as a child process and drives a real BatonLink against it. Two FIFOs stand in for
 * the MIDI devices, one for each direction, while the test writes commands such as strikes and
 * switches to the child's standard input. The simulator must have announced itself before the link
 * opens its ports, which connect sees to. Input reaches the link when pollInput is called, so the
 * tests poll until a condition holds instead of sleeping for a fixed time.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "conductor/baton/BatonDisplays.h"
#include "conductor/baton/BatonLink.h"
#include "tests/support/TestSupport.h"

namespace {

// batonsim as a child process, its standard input a pipe the test writes commands to.
class Simulator {
  public:
    // Input and output are named from the simulator's side: it reads what the link sends and
    // writes what the link receives.
    Simulator(const std::string& input, const std::string& output,
              const std::vector<std::string>& options = {}) {
        int commands[2];
        int said[2];
        if (::pipe(commands) != 0 || ::pipe(said) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        pid = ::fork();
        // The child takes the read end of one pipe as its standard input and the write end of the
        // other as its standard output. If execv returns, _exit ends the child without running the
        // test program's exit handlers a second time.
        if (pid == 0) {
            ::dup2(commands[0], STDIN_FILENO);
            ::dup2(said[1], STDOUT_FILENO);
            std::vector<std::string> words = {BATONSIM_PATH};
            words.insert(words.end(), options.begin(), options.end());
            words.insert(words.end(), {input, output});
            const std::vector<char*> argv = testsupport::execArray(words);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(commands[0]);
        ::close(said[1]);
        // The parent keeps the two opposite ends. Its copies of the child's ends are closed, so
        // that a read reports end of file once the child is gone.
        commandFd = commands[1];
        outputFd = said[0];
    }

    ~Simulator() {
        ::close(commandFd);
        ::close(outputFd);
        // pid is still -1 when the pipes or the fork failed, and kill with -1 would signal every
        // process this user may signal. The waitpid after it keeps an ended child from lingering
        // as a zombie.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }

    // True once the simulator has opened its streams and said so.
    bool ready() {
        pollfd fd{outputFd, POLLIN, 0};
        char byte = 0;
        // Reads byte by byte up to the first newline. The 5000 ms limit applies to each wait, not
        // to the whole line; a timeout, an error or end of file leaves the loop and gives false.
        while (::poll(&fd, 1, 5000) == 1 && ::read(outputFd, &byte, 1) == 1) {
            if (byte == '\n') {
                return true;
            }
        }
        return false;
    }

    void command(const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(::write(commandFd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

  private:
    pid_t pid = -1;
    int commandFd = -1;
    int outputFd = -1;
};

class BatonSimulatorTest : public ::testing::Test {
  protected:
    // Both FIFOs must exist before the simulator and the link are told to open them.
    BatonSimulatorTest() {
        testsupport::makeFifo(folder.file("to-baton"));
        testsupport::makeFifo(folder.file("from-baton"));
    }

    // Starts the simulator and opens the link on the two FIFOs.
    void connect(const std::vector<std::string>& options = {}) {
        simulator = std::make_unique<Simulator>(folder.file("to-baton"), folder.file("from-baton"),
                                                options);
        ASSERT_TRUE(simulator->ready());
        link.setInputPort(0);
        link.start();
        link.setOutputPort(0);
    }

    // Each try first takes in what has arrived and then tests the condition; without the poll the
    // link's state would never change. False means that waitFor gave up.
    bool pollUntil(const std::function<bool()>& condition) {
        return testsupport::waitFor([&] {
            link.pollInput();
            return condition();
        });
    }

    // The order of these members matters. The variables are built from the folder's paths and are
    // set before the link is constructed; on the way out the link goes first, then the simulator,
    // and the folder last.
    testsupport::TempDir folder;
    testsupport::ScopedEnv api{"KOVEX_MIDI_API", "none"};
    testsupport::ScopedEnv outputs{
        "KOVEX_MIDI_OUT", testsupport::streamDevices({{"baton", folder.file("to-baton")}})};
    testsupport::ScopedEnv inputs{
        "KOVEX_MIDI_IN", testsupport::streamDevices({{"baton", folder.file("from-baton")}})};
    std::unique_ptr<Simulator> simulator;
    BatonLink link;
};

TEST_F(BatonSimulatorTest, AnswersTheAliveTest) {
    connect();
    // The answer must come within the test's 20 ms; a loaded machine may need a second try.
    EXPECT_TRUE(testsupport::waitFor([&] {
        link.pollInput();
        return link.isAlive() == 1;
    }));
}

TEST_F(BatonSimulatorTest, CalibrationDumpArrivesWholeAndIsWritten) {
    connect();
    // The file must be named before the polling starts, because the last part of the dump triggers
    // the write.
    link.startCalibrationWrite(folder.file("calib.def"));
    ::testing::internal::CaptureStdout();
    const bool received = pollUntil([&] { return link.calibrationReceived == 1; });
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(received);
    const std::vector<std::uint8_t> bytes = testsupport::readFileBytes(folder.file("calib.def"));
    // Ten named values, eleven bare ones and the zcalib line make up the 22 entries.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "hit1      40\nset1      60\nhit2      40\nset2      60\nzero1x    64\n"
              "zero1y    64\nzero2x    64\nzero2y    64\nrange     100\nrestpoint 20\n"
              "0\n12\n25\n38\n51\n64\n76\n89\n102\n115\n127\nzcalib    1\n");
    EXPECT_EQ(link.readings.set1, 60);
    EXPECT_EQ(link.isPositionReporting(), 1);
}

TEST_F(BatonSimulatorTest, UploadedCalibrationComesBackInTheNextDump) {
    connect();
    for (int i = 0; i < BatonCalibration::kEntries; ++i) {
        // Values from -1000 to -853, each different, so that a swapped entry or a lost sign shows
        // up.
        link.calibration.entries[i] = static_cast<std::int16_t>(-1000 + 7 * i);
    }
    link.sendCalibration();
    // Clears the link's own copy after the upload; otherwise the comparison below could pass
    // without the dump bringing anything back.
    link.calibration = BatonCalibration{};
    link.requestCalibrationDump();
    ::testing::internal::CaptureStderr();  // no file name is set, and the writer says so
    ASSERT_TRUE(pollUntil([&] { return link.calibrationReceived == 1; }));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(link.calibration.entries[0], -1000);
    EXPECT_EQ(link.calibration.entries[21], -1000 + 7 * 21);
}

TEST_F(BatonSimulatorTest, BufDisplayShowsTheSimulatorsRegisters) {
    connect();
    simulator->command("buf 3 1234");
    simulator->command("buf 15 -7");
    // Commands travel through the pipe and requests through the FIFO, so a request can overtake
    // the commands. The registers are asked for again until both new values are seen.
    ASSERT_TRUE(testsupport::waitFor([&] {
        link.requestBufValues();
        pollUntil([&] { return link.bufValid[15]; });
        return link.bufValue(3) == 1234 && link.bufValue(15) == -7;
    }));
    ::testing::internal::CaptureStdout();
    printBufDisplay(link);
    // Register i starts at 500 + 10 * i in the simulator, so register 14 shows 640; registers 3
    // and 15 show what the commands set.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "\r 500  510  520 1234  540: 550: 560  570  580  590  600: 610  620  630: 640   -7");
}

TEST_F(BatonSimulatorTest, StrikeSetsTheTriggerWithItsTime) {
    connect();
    simulator->command("strike 1 90 40 50");
    // Waits for the history, not the pending flag: the flag rises with the first part, before x
    // and y have arrived.
    ASSERT_TRUE(pollUntil([&] { return link.trigger1TimeHistory.getCount() == 1; }));
    EXPECT_EQ(link.readings.trigger1Pending, 1);
    EXPECT_EQ(link.readings.trigger1Value, 90);
    EXPECT_EQ(link.readings.trigger1X, 40);
    EXPECT_EQ(link.readings.trigger1Y, 50);
    EXPECT_EQ(link.trigger1TimeHistory.element(0), link.readings.trigger1Time);
    EXPECT_EQ(link.readings.trigger2Pending, 0);
}

TEST_F(BatonSimulatorTest, ReportsPositionsWhileReportingIsOn) {
    connect({"--report-ms", "10"});
    simulator->command("move 2 1 2 3");
    simulator->command("dial 4 99");
    // The dial command was written after the move, so its report shows that the simulator has got
    // past the move as well.
    ASSERT_TRUE(pollUntil([&] { return link.readings.dials[3] == 99; }));
    link.positionReportingOn();
    // z is the last part of a position report, and histories take complete reports, so x2 can be
    // checked as soon as z2 is there.
    ASSERT_TRUE(pollUntil([&] { return link.z2History.element(0) == 3; }));
    EXPECT_EQ(link.x2History.element(0), 1);
    // Stick 1 was not moved and still reports 64.
    EXPECT_EQ(link.x1History.element(0), 64);
    link.positionReportingOff();
}

TEST_F(BatonSimulatorTest, SwitchReachesTheConductor) {
    connect();
    int nextScores = 0;
    // Code 5 asks for the next score, so the silence operation can stay null.
    link.bindConductor(nullptr, [&] { ++nextScores; });
    simulator->command("switch 5");
    EXPECT_TRUE(pollUntil([&] { return nextScores == 1; }));
}

TEST_F(BatonSimulatorTest, SteadyBeatStrikesStickOneByItself) {
    connect({"--beat-ms", "30"});
    ASSERT_TRUE(pollUntil([&] { return link.trigger1TimeHistory.getCount() >= 3; }));
    // Element 0 is the newest strike, so its time must be later than that of element 1.
    EXPECT_GT(link.trigger1TimeHistory.element(0), link.trigger1TimeHistory.element(1));
    EXPECT_EQ(link.trigger1ValueHistory.element(0), 100);
}

}  // namespace
