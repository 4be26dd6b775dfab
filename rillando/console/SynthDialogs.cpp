#include "rillando/console/SynthDialogs.h"

#include <string>

#include "shell/PortDialog.h"
#include "toolkit/MidiHistoryPort.h"

namespace {

int chooseWithInputStopped(MidiHistoryPort& synthPort, PortDialog::Direction direction,
                           const std::string& header) {
    synthPort.stop();
    const PortDialog dialog(direction, header);
    const int choice =
        dialog.deviceCount() <= 1 ? 0 : dialog.choose(platform::Console::standardInput());
    synthPort.start();
    return choice;
}

}  // namespace

int chooseMidiInputPort(MidiHistoryPort& synthPort, const char* role) {
    return chooseWithInputStopped(
        synthPort, PortDialog::Direction::Input,
        std::string("Choose one of the following MIDI input ports") + role);
}

int chooseMidiOutputPort(MidiHistoryPort& synthPort, const char* role) {
    return chooseWithInputStopped(
        synthPort, PortDialog::Direction::Output,
        std::string("Choose one of the following MIDI output ports ") + role);
}

void runStartup(MidiHistoryPort& synthPort) {
    synthPort.setOutputPort(chooseMidiOutputPort(synthPort, kSynthOutputRole));
    synthPort.setInputPort(chooseMidiInputPort(synthPort, kSynthInputRole));
    synthPort.start();
}
