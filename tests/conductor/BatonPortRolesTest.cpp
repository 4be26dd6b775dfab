#include <gtest/gtest.h>

#include <string>

#include "conductor/console/BatonPortRoles.h"
#include "tests/support/StandardInputPipe.h"
#include "tests/support/TestSupport.h"

namespace {

// Two output and two input stream devices; the answers are typed on standard input.
class BatonDialogs : public ::testing::Test {
  protected:
    BatonDialogs()
        : api("KOVEX_MIDI_API", "none"),
          outputs("KOVEX_MIDI_OUT", testsupport::streamDevices({{"Synth A", dir.file("out0")},
                                                                {"Synth B", dir.file("out1")}})),
          inputs("KOVEX_MIDI_IN", testsupport::streamDevices(
                                      {{"Keys A", dir.file("in0")}, {"Keys B", dir.file("in1")}})) {
        testsupport::makeFifo(dir.file("in0"));
        testsupport::makeFifo(dir.file("in1"));
    }

    testsupport::TempDir dir;
    testsupport::ScopedEnv api;
    testsupport::ScopedEnv outputs;
    testsupport::ScopedEnv inputs;
};

TEST_F(BatonDialogs, NameTheDirectionAndTheRole) {
    struct Case {
        const BatonPortRole& role;
        const char* header;
    };
    const Case cases[] = {
        {batonInputRole, "Choose one of the following MIDI input ports for Baton communication:"},
        {batonOutputRole, "Choose one of the following MIDI output ports for Baton communication:"},
        {synthOutputRole,
         "Choose one of the following MIDI output ports for synthesizer communication:"},
    };
    for (const Case& c : cases) {
        StandardInputPipe::type("1\n");
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.role.chooseDevice(), 1);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.substr(0, printed.find('\n')), c.header);
    }
}

}  // namespace
