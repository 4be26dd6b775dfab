#include "conductor/player/PlayerOptions.h"

#include <iostream>
#include <string>

#include "conductor/follow/BeatFollower.h"
#include "conductor/player/ScorePlayer.h"
#include "conductor/score/DynamicsChoice.h"
#include "conductor/score/ScoreEvent.h"

PlayerOptions::PlayerOptions(CommandLine& line)
    : waitShare(BeatFollower::kDefaultWait), dynamics(Written) {
    line.flag("--follow", "predict each beat and keep time; strikes correct it",
              [this] { follow = true; });
    line.number("--follow-wait", "FRACTION",
                "share of a beat to go on past a late strike (0-0.5; 0.25)",
                {0, BeatFollower::kLongestWait, false, "a fraction of a beat"},
                [this](double share) { waitShare = share; });
    line.dependsOn("--follow-wait", "--follow");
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
}

void PlayerOptions::apply(ScorePlayer& player, const double& passTime) const {
    if (follow) {
        player.useFollowMode(passTime, waitShare);
    }
    player.setDynamics(dynamics);
}
