/*
 * Maps single keys to actions on the score player through a table built once in the constructor.
 * Some keys act at once, while m and s stop to read more from the console, so the caller waits
 * until that input is in. Input that cannot be used leaves the player as it was.
 */
#include "conductor/player/ConductorCommands.h"

#include <iostream>
#include <string>

#include "conductor/baton/BatonLink.h"
#include "conductor/player/ScorePlayer.h"
#include "toolkit/platform/Console.h"

// Inside the lambdas, player would name the constructor's parameter, which they do not capture;
// this->player reaches the member. Since they hold this, a copied table would still act on the
// first object, which is why the class cannot be copied.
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
    std::cout << "CONDUCTOR COMMANDS s--select score   z--start playing\n"
              << "                   b--stop playing   n--toggle no baton mode on/off\n"
              << std::flush;
}

void ConductorCommands::handleConductorKey(int key) {
    if (!runKeyCommand(commands, key)) {
        std::cout << "UNKNOWN COMMAND \n"
                  << "type NEXT COMMAND  (type Q to quit, type ? to print list of commands)\n"
                  << std::flush;
    }
}

// The key pressed right after the prompt is taken and lost before the number is read.
void ConductorCommands::readStartMeasure() {
    std::cout << "startmeasure =" << std::flush;
    console.readKey();
    int measure = 0;
    // Without a readable number the start measure set before stays in force.
    if (console.readLeadingInt(measure) == platform::Console::ReadResult::Ok) {
        player.setStartMeasure(measure);
    }
}

void ConductorCommands::selectScore() {
    // Goes out before the prompt, so it is sent even when no usable name follows.
    BatonLink::sendBareReporting(batonOut, false);
    std::cout << "type name of score file \n" << std::flush;
    // The word read passes over the blank or line end that may follow the s; a letter or
    // digit there is the name's first, not a key to lose.
    std::string name;
    if (console.readWord(name) != platform::Console::ReadResult::Ok) {
        return;
    }
    // A name of 99 characters passes and one of 100 is refused before the player sees it.
    if (name.size() > kMaxNameLength) {
        std::cout << "SCORE NAME TOO LONG (at most 99 characters)\n" << std::flush;
        return;
    }
    if (player.openScore(name)) {
        std::cout << "playing existing .p file \n"
                  << "type COMMAND (type z to start playing)\n"
                  << std::flush;
    } else {
        std::cout << "SCORE NOT FOUND\n" << std::flush;
    }
}

void ConductorCommands::toggleNoBatonMode() {
    std::cout << (player.toggleNoBatonMode() ? "NOBAT MODE ON\n" : "NOBAT MODE OFF\n")
              << std::flush;
}

void ConductorCommands::startPlaying() {
    // With no score open the key does nothing and prints nothing.
    if (player.isScoreOpen()) {
        player.startScore();
    }
}
