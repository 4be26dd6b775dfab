// conductor.exe, rillando.exe and batonsim.exe as a performer runs them on Windows: real
// processes, their keys typed into a pipe, their MIDI on stream devices that are files and
// named pipes.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/MidiMessages.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr char kMenuBottom[] =
    "╚═════════════════════════════════════════════════════════════════════════════╝";
constexpr DWORD kExitWaitMs = 20000;

// Where the build put the programs and scores: beside this test and in ..\scores.
fs::path buildFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    return fs::path(path).parent_path().parent_path();
}

std::string programPath(const std::string& name) {
    return (buildFolder() / "bin" / (name + ".exe")).string();
}

// A program started in a folder, its standard input a pipe the test types into (or a file of
// keys), its standard output and error one file. Ended by its handle if it is still running
// when the test ends.
class WindowsProgram {
  public:
    WindowsProgram(const std::string& name, const std::vector<std::string>& arguments,
                   const std::string& folder, const std::string& outputFile,
                   const std::string& keysFile = "")
        : outputFile(outputFile) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE readEnd = nullptr;
        if (!keysFile.empty()) {
            readEnd = CreateFileA(keysFile.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        } else if (CreatePipe(&readEnd, &keys, &inherit, 0)) {
            SetHandleInformation(keys, HANDLE_FLAG_INHERIT, 0);
        } else {
            ADD_FAILURE() << "no pipe";
            return;
        }
        const HANDLE output = CreateFileA(outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                          &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = readEnd;
        startup.hStdOutput = output;
        startup.hStdError = output;
        std::string commandLine = "\"" + programPath(name) + "\"";
        for (const std::string& argument : arguments) {
            commandLine += " \"" + argument + "\"";
        }
        PROCESS_INFORMATION started{};
        if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                            folder.c_str(), &startup, &started)) {
            ADD_FAILURE() << "cannot start " << commandLine;
        }
        CloseHandle(readEnd);
        CloseHandle(output);
        CloseHandle(started.hThread);
        process = started.hProcess;
    }

    ~WindowsProgram() {
        closeKeys();
        if (process != nullptr) {
            if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
                TerminateProcess(process, 99);
                WaitForSingleObject(process, INFINITE);
            }
            CloseHandle(process);
        }
    }

    void type(const std::string& text) {
        DWORD written = 0;
        ASSERT_TRUE(
            WriteFile(keys, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
            written == text.size());
    }

    void closeKeys() {
        if (keys != nullptr) {
            CloseHandle(keys);
            keys = nullptr;
        }
    }

    std::string screen() const {
        const std::vector<std::uint8_t> bytes = testsupport::readFileBytes(outputFile);
        return std::string(bytes.begin(), bytes.end());
    }

    bool waitForText(const std::string& text) const {
        return testsupport::waitFor([&] { return screen().find(text) != std::string::npos; });
    }

    // The exit status; -1 when the program is still running after the wait.
    int waitForExit() const {
        DWORD status = 0;
        if (WaitForSingleObject(process, kExitWaitMs) != WAIT_OBJECT_0 ||
            !GetExitCodeProcess(process, &status)) {
            return -1;
        }
        return static_cast<int>(status);
    }

  private:
    std::string outputFile;
    HANDLE keys = nullptr;
    HANDLE process = nullptr;
};

class WindowsPrograms : public ::testing::Test {
  protected:
    std::string file(const std::string& name) const { return dir.file(name); }
    std::string pipe(const std::string& name) const { return dir.pipePath(name); }

    std::vector<e2e::MidiMessage> synthMessages() const {
        return e2e::messagesOf(testsupport::readFileBytes(file("synth.mid")));
    }

    bool waitForNoteOns(std::size_t count) const {
        return testsupport::waitFor([&] {
            std::size_t notes = 0;
            for (const e2e::MidiMessage& message : synthMessages()) {
                notes += message.isNoteOn() ? 1 : 0;
            }
            return notes >= count;
        });
    }

    void quitLeavingNoNoteSounding(WindowsProgram& program) {
        program.type("Q");
        EXPECT_EQ(program.waitForExit(), 0) << program.screen();
        EXPECT_TRUE(e2e::soundingNotes(synthMessages()).empty()) << program.screen();
    }

    testsupport::TempDir dir;
    testsupport::ScopedEnv api{"KOVEX_MIDI_API", "none"};
};

// The keyboard on a named pipe, the synthesizer a file.
TEST_F(WindowsPrograms, RillandoSweepsFromAKeyOnAPipeIntoAFileAndQuitsWithNoNoteSounding) {
    testsupport::ScopedEnv inputs("KOVEX_MIDI_IN", "Keys=" + pipe("keys"));
    testsupport::ScopedEnv outputs("KOVEX_MIDI_OUT", "Synth=" + file("synth.mid"));
    WindowsProgram rillando("rillando", {}, dir.path(), file("rillando.txt"));
    ASSERT_TRUE(rillando.waitForText(kMenuBottom)) << rillando.screen();
    testsupport::writeBytes(pipe("keys"), {0x90, 60, 100});
    ASSERT_TRUE(waitForNoteOns(3)) << rillando.screen();
    quitLeavingNoNoteSounding(rillando);
}

// Keys from a file: a quit key ends the program; a file that ends before a dialog is answered
// ends it with the error line and status 1, as on Linux.
TEST_F(WindowsPrograms, RillandoTakesItsKeysFromAFileAndEndsWhenTheyEndInADialog) {
    testsupport::ScopedEnv inputs("KOVEX_MIDI_IN", "Keys=" + pipe("keys"));
    testsupport::ScopedEnv outputs("KOVEX_MIDI_OUT", "Synth=" + file("synth.mid"));
    testsupport::writeText(file("quit"), "Q");
    WindowsProgram quitting("rillando", {}, dir.path(), file("quitting.txt"), file("quit"));
    EXPECT_EQ(quitting.waitForExit(), 0) << quitting.screen();
    EXPECT_NE(quitting.screen().find(kMenuBottom), std::string::npos) << quitting.screen();

    testsupport::ScopedEnv twoOutputs("KOVEX_MIDI_OUT",
                                      "Synth=" + file("synth.mid") + ";Other=" + file("other.mid"));
    testsupport::writeText(file("nothing"), "");
    WindowsProgram asking("rillando", {}, dir.path(), file("asking.txt"), file("nothing"));
    EXPECT_EQ(asking.waitForExit(), 1) << asking.screen();
    EXPECT_NE(asking.screen().find("Error: standard input ended before a MIDI port was chosen."),
              std::string::npos)
        << asking.screen();
}

// batonsim.exe as the baton over two named pipes; the synthesizer a file.
TEST_F(WindowsPrograms, ConductorStartsPlaysAConductedBeatAndQuitsWithNoNoteSounding) {
    for (int n = 0; n < 5; ++n) {
        const std::string score = "score" + std::to_string(n) + ".p";
        fs::copy_file(buildFolder() / "scores" / score, file(score));
    }
    testsupport::writeText(file("midi.def"), "0 0 1 1 2\n");
    testsupport::ScopedEnv data("KOVEX_DATA_DIR", dir.path());
    testsupport::ScopedEnv inputs(
        "KOVEX_MIDI_IN", testsupport::streamDevices(
                             {{"Baton in", pipe("frombaton")}, {"Other in", pipe("otherin")}}));
    testsupport::ScopedEnv outputs("KOVEX_MIDI_OUT",
                                   testsupport::streamDevices({{"Baton out", pipe("tobaton")},
                                                               {"Synth", file("synth.mid")},
                                                               {"Other out", file("other.mid")}}));
    WindowsProgram batonsim("batonsim", {pipe("tobaton"), pipe("frombaton")}, dir.path(),
                            file("batonsim.txt"));
    ASSERT_TRUE(batonsim.waitForText("batonsim: reading ")) << batonsim.screen();

    WindowsProgram conductor("conductor", {}, dir.path(), file("conductor.txt"));
    ASSERT_TRUE(conductor.waitForText(kMenuBottom)) << conductor.screen();
    ASSERT_TRUE(conductor.waitForText("SCORE0")) << conductor.screen();
    // The baton answered the calibration request of the start-up.
    ASSERT_TRUE(conductor.waitForText("Cannot write calib file--no file pointer"))
        << conductor.screen();
    ASSERT_TRUE(conductor.waitForText("measure= 1 ")) << conductor.screen();
    // A strike within the first 100 ms of the program would count as a bounce of a beat at 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    batonsim.type("strike 1 100\n");
    ASSERT_TRUE(waitForNoteOns(1)) << conductor.screen() << batonsim.screen();
    quitLeavingNoNoteSounding(conductor);
}

}  // namespace
