/*
 * Builds the two port dialogs from one helper, which joins a direction's lead text, ending in a
 * space, to the caller's role text and returns what the dialog on standard input chose.
 */
#include "conductor/console/BatonDialogs.h"

#include <string>

#include "shell/PortDialog.h"

namespace {

int choose(PortDialog::Direction direction, const char* lead, const char* role) {
    return PortDialog(direction, std::string(lead) + role)
        .choose(platform::Console::standardInput());
}

}  // namespace

int chooseMidiInputPort(const char* role) {
    return choose(PortDialog::Direction::Input, "Choose one of the following MIDI input ports ",
                  role);
}

int chooseMidiOutputPort(const char* role) {
    return choose(PortDialog::Direction::Output, "Choose one of the following MIDI output ports ",
                  role);
}
