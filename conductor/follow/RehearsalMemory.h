#pragma once

#include <map>
#include <string>
#include <vector>

class Recording;

// How a performer shaped a piece in earlier takes: the length of each beat, by its number, as
// the takes that `conductor --record` made of it show it (their piece marker, their beat
// markers). Several takes of a piece are scaled to the first one learnt by the median ratio of
// their common beats, then averaged (geometrically), so a take played faster on the whole
// shapes the beats as much as the others. Follow mode scales the lengths to the tempo of the
// take being played, beat by beat.
class RehearsalMemory {
  public:
    // Learns the take at `path` for whichever of `pieces` it plays (the names the recordings
    // give the scores). False when it cannot be read, has no beats, or is a take of another
    // piece; the message then says what is wrong in one line, else what was learnt.
    bool learn(const std::string& path, const std::vector<std::string>& pieces);
    bool learn(const Recording& take, const std::string& name,
               const std::vector<std::string>& pieces);
    const std::string& getMessage() const { return message; }

    // The piece's beat lengths in milliseconds, index 0 for beat 1; 0 for a beat no take
    // measured. None when no take of the piece was learnt.
    const std::vector<double>* lengths(const std::string& piece) const;

  private:
    struct Learnt {
        std::vector<double> logSum;
        std::vector<int> takes;
        std::vector<double> lengths;
        int beats = 0;
    };
    void add(Learnt& piece, std::vector<double> lengths);

    std::map<std::string, Learnt> pieces;
    std::string message;
};
