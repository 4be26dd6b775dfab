/*
 * Maps single keys to the conducting actions and holds the console dialogue around them.
 * handleConductorKey looks the key up in the commands table, whose entries call the player
 * directly or one of the methods here, and answers an unknown key with a hint. The score and its
 * playing state belong to the player; z does nothing until the player has a score open.
 */
#include "conductor/score/ConductorCommands.h"

#include <string>

#include "conductor/baton/BareReporting.h"
#include "conductor/score/ConsoleText.h"
#include "conductor/score/ScorePlayer.h"
#include "toolkit/MidiSender.h"
#include "toolkit/platform/Console.h"

// The entries capture this, so they go on calling the object they were built in, and a copy of the
// table would too. Inside them this->player is needed because plain player would name the
// constructor's parameter, which they do not capture.
ConductorCommands::ConductorCommands(ScorePlayer& player, MidiSender& batonOut,
                                     platform::Console& console)
    : player(player),
      batonOut(batonOut),
      console(console),
      commands{
          {'b', [this] { this->player.stopPlaying(); }},
          {'m', [this] { readStartMeasure(); }},
          {'n', [this] { toggleNoBatonMode(); }},
          {'s', [this] { selectScore(); }},
          {'z', [this] { startPlaying(); }},
      } {}

void ConductorCommands::printConductorCommands() {
    printText("CONDUCTOR COMMANDS s--select score   z--start playing\n");
    printText("                   b--stop playing   n--toggle no baton mode on/off\n");
}

void ConductorCommands::handleConductorKey(int key) {
    if (!runKeyCommand(commands, key)) {
        printText("UNKNOWN COMMAND \n");
        printText("type NEXT COMMAND  (type Q to quit, type ? to print list of commands)\n");
    }
}

// The key pressed right after the prompt is taken and lost before the number is read.
void ConductorCommands::readStartMeasure() {
    printText("startmeasure =");
    console.readKey();
    int measure = 0;
    if (console.readInt(measure) == platform::Console::ReadResult::Ok) {
        player.setStartMeasure(measure);
    }
}

void ConductorCommands::selectScore() {
    // Goes out before the prompt, so it has been sent even when the name turns out unreadable, too
    // long or unknown.
    sendBareReporting(batonOut, false);
    printText("type name of score file \n");
    console.readKey();
    std::string name;
    if (console.readWord(name) != platform::Console::ReadResult::Ok) {
        return;
    }
    // Checked before openScore, so a name refused here never reaches the player.
    if (name.size() > kMaxNameLength) {
        printText("SCORE NAME TOO LONG (at most 99 characters)\n");
        return;
    }
    if (player.openScore(name)) {
        printText("playing existing .p file \n");
        printText("type COMMAND (type z to start playing)\n");
    } else {
        printText("SCORE NOT FOUND\n");
    }
}

void ConductorCommands::toggleNoBatonMode() {
    printText(player.toggleNoBatonMode() ? "NOBAT MODE ON\n" : "NOBAT MODE OFF\n");
}

void ConductorCommands::startPlaying() {
    if (player.isScoreOpen()) {
        player.startScore();
    }
}
