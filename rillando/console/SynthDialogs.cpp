/*
 * Asks which MIDI devices synthPort should use and, at startup, sets the chosen ones.
 */
#include "rillando/console/SynthDialogs.h"

#include <string>

#include "rillando/console/SynthInterface.h"
#include "shell/PortDialog.h"

namespace {

int chooseWithInputStopped(PortDialog::Direction direction, const std::string& header) {
    synthPort.stop();
    const PortDialog dialog(direction, header);
    const int choice =
        dialog.deviceCount() <= 1 ? 0 : dialog.choose(platform::Console::standardInput());
    // The port restarts before the choice is applied; that is left to the caller.
    synthPort.start();
    return choice;
}

}  // namespace

int chooseMidiInputPort(const char* role) {
    // The role is appended as it stands, so it must bring its own leading blank, whereas the
    // output header already ends in one.
    return chooseWithInputStopped(
        PortDialog::Direction::Input,
        std::string("Choose one of the following MIDI input ports") + role);
}

int chooseMidiOutputPort(const char* role) {
    return chooseWithInputStopped(
        PortDialog::Direction::Output,
        std::string("Choose one of the following MIDI output ports ") + role);
}

void runStartup() {
    synthPort.setOutputPort(chooseMidiOutputPort("for synthesizer communication:"));
    synthPort.setInputPort(chooseMidiInputPort(" for Synthesizer communication"));
    // The dialog's own start came before setInputPort, so the port is started again with the new
    // input.
    synthPort.start();
}
