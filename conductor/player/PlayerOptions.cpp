#include "conductor/player/PlayerOptions.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include "conductor/follow/BeatFollower.h"
#include "conductor/player/ScorePlayer.h"
#include "conductor/score/ConversionChoice.h"
#include "conductor/score/DynamicsChoice.h"
#include "conductor/score/ScoreEvent.h"

PlayerOptions::PlayerOptions(CommandLine& line)
    : waitShare(BeatFollower::kDefaultWait), dynamics(Written) {
    line.flag("--follow", "predict each beat and keep time; strikes correct it",
              [this] { follow = true; });
    line.value("--follow-wait", "FRACTION",
               "share of a beat to go on past a late strike (0-0.5; 0.25)",
               [this, &line](const std::string& value) {
                   char* end = nullptr;
                   waitShare = std::strtod(value.c_str(), &end);
                   if (*end == '\0' && waitShare >= 0 && waitShare <= BeatFollower::kLongestWait) {
                       return true;
                   }
                   std::cerr << line.programName()
                             << ": --follow-wait takes a fraction of a beat from 0 to 0.5, not "
                             << value << "\n";
                   return false;
               });
    line.value(
        "--dynamics", DynamicsChoice::kWords, "loudness led by the strikes, stick 2's y or dial 1",
        [this, &line](const std::string& value) {
            const std::optional<int> named = DynamicsChoice::named(value);
            if (named) {
                dynamics = *named;
                return true;
            }
            std::cerr << line.programName() << ": " << DynamicsChoice::refusal(value) << "\n";
            return false;
        });
    addConversionOption(line, "--beat", "QUARTERS", "a MIDI piece's beat in quarter notes (1.5)",
                        ConversionChoice::setBeat);
    addConversionOption(line, "--beats-per-bar", "N|METER=N,...",
                        "a MIDI piece's beats a bar, in every meter or those named (6/8=6)",
                        ConversionChoice::setBeatsPerBar);
    addConversionOption(line, "--beats", "FILE",
                        "the beats of the MIDI piece from a list: seconds, db for a bar's first",
                        ConversionChoice::setBeatList);
}

void PlayerOptions::addConversionOption(CommandLine& line, const std::string& name,
                                        const std::string& value, const std::string& help,
                                        ConversionSetter set) {
    line.value(name, value, help, [this, &line, set](const std::string& given) {
        const std::string wrong = set(given, converting);
        if (!wrong.empty()) {
            std::cerr << line.programName() << ": " << wrong << "\n";
        }
        return wrong.empty();
    });
}

MidiToScore::Options PlayerOptions::conversion(bool exactTiming) const {
    MidiToScore::Options options = converting;
    options.wholeMillisecondTempo = !exactTiming && !follow;
    return options;
}

void PlayerOptions::apply(ScorePlayer& player, const double& passTime) const {
    if (follow) {
        player.useFollowMode(passTime, waitShare);
    }
    player.setDynamics(dynamics);
}
