/*
 * Converts a piece's score.mid into a score and measures how faithfully beats and notes survive.
 * convert() has to succeed first, since it fills the MIDI file, the score bytes, the start time
 * and the tick length that the measurements share. Beats are read back from the score and matched
 * with a beat list to within 1 ms. Notes are grouped by channel and key and compared in order of
 * time, either straight from the score or from the MIDI file written back from it.
 */
#include "tests/support/CountedScore.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include "conductor/score/ScoreReader.h"
#include "conductor/score/ScoreToMidi.h"
#include "toolkit/MidiTempoMap.h"

namespace {

using Times = std::map<std::pair<int, int>, std::vector<double>>;

// Says whether a beat lies within 1 ms of the given time. The beats must be in order of time for
// the binary search, which finds the first one not earlier than ms - 1: for 500 ms a beat at 501
// counts and one at 501.5 does not.
bool hasBeatNear(const std::vector<BeatList::Beat>& beats, double ms) {
    const auto near =
        std::lower_bound(beats.begin(), beats.end(), ms - 1.0,
                         [](const BeatList::Beat& beat, double at) { return beat.ms < at; });
    return near != beats.end() && std::fabs(near->ms - ms) <= 1.0;
}

// Each note-on's time in the file, by channel and key, in order.
Times noteOns(const MidiFile& file) {
    const MidiTempoMap tempoMap(file);
    Times notes;
    for (const MidiFile::Track& track : file.getTracks()) {
        for (const MidiFile::Event& event : track) {
            if (event.isChannelMessage() && event.kind() == 0x90 && event.data2 > 0) {
                notes[{event.channel(), event.data1}].push_back(tempoMap.milliseconds(event.tick));
            }
        }
    }
    // Two tracks may play on the same channel, and their times are appended track by track, so
    // each list has to be sorted before it can be compared note by note.
    for (auto& [key, times] : notes) {
        std::sort(times.begin(), times.end());
    }
    return notes;
}

// The farthest apart two sets of note-ons are, note by note, the second moved by `offsetMs`;
// infinite when they do not hold the same notes.
double largestDistance(const Times& written, const Times& sounded, double offsetMs) {
    // With equal sizes, finding each written key among the sounded ones is enough to show that
    // neither side has a key the other lacks.
    if (written.size() != sounded.size()) {
        return INFINITY;
    }
    double largest = 0;
    for (const auto& [key, times] : written) {
        const auto heard = sounded.find(key);
        if (heard == sounded.end() || heard->second.size() != times.size()) {
            return INFINITY;
        }
        for (std::size_t i = 0; i < times.size(); ++i) {
            largest = std::max(largest, std::fabs(heard->second[i] + offsetMs - times[i]));
        }
    }
    return largest;
}

}  // namespace

bool CountedScore::convert(const std::filesystem::path& piece,
                           const MidiToScore::Options& options) {
    std::ifstream in(piece / "score.mid", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    MidiToScore converter(options);
    // The conversion runs only if the file was read. The message is then the file's own if it has
    // one, and the converter's otherwise.
    if (!file.read(bytes.data(), bytes.size()) || !converter.convert(file, score)) {
        error = (piece / "score.mid").string() + ": " +
                (file.getError().empty() ? converter.getError() : file.getError());
        return false;
    }
    // Set on success only, so after a failed conversion these keep the values they had.
    startMs = converter.getStartMs();
    tickMs = converter.getTickMs();
    largestShiftMs = converter.getLargestShiftMs();
    return true;
}

std::vector<BeatList::Beat> CountedScore::listOf(const std::filesystem::path& piece,
                                                 std::string& error) {
    BeatList list;
    if (!list.readFile((piece / "score-beats.txt").string())) {
        error = list.getError();
        return {};
    }
    return list.getBeats();
}

double CountedScore::endMs() const {
    return MidiTempoMap(file).milliseconds(file.getEndTick());
}

std::vector<BeatList::Beat> CountedScore::beats() const {
    ScoreReader reader;
    reader.openBytes(score);
    std::vector<BeatList::Beat> found;
    // A Measure marks the next beat as a bar's first, and the beat then clears the mark.
    bool bar = false;
    for (ScoreEvent event; reader.readEvent(event);) {
        if (event.type == Measure) {
            bar = true;
        } else if (event.type == Beat) {
            // Score positions count ticks from the score's own start, which lies at startMs in the
            // file: with a start of 500 ms and ticks of 10 ms, position 48 is at 980 ms.
            found.push_back({startMs + double(reader.getScorePosition()) * tickMs, bar});
            bar = false;
        }
    }
    return found;
}

CountedScore::Agreement CountedScore::agreementWith(
    const std::vector<BeatList::Beat>& listed) const {
    const std::vector<BeatList::Beat> own = beats();
    Agreement agreed;
    for (const BeatList::Beat& beat : listed) {
        const auto near =
            std::lower_bound(own.begin(), own.end(), beat.ms - 1.0,
                             [](const BeatList::Beat& b, double ms) { return b.ms < ms; });
        if (near != own.end() && std::fabs(near->ms - beat.ms) <= 1.0) {
            ++agreed.found;
            // Agreement on not being a bar's first counts as well, so bars can equal found even
            // where few beats start a bar.
            agreed.bars += near->barStart == beat.barStart ? 1 : 0;
        }
    }
    for (const BeatList::Beat& beat : own) {
        // The list must hold at least one beat, as its ends are read here. Beats of the score
        // outside those ends are not counted as extra, since the list says nothing about them.
        const bool inside = beat.ms > listed.front().ms && beat.ms < listed.back().ms;
        agreed.extra += inside && !hasBeatNear(listed, beat.ms) ? 1 : 0;
    }
    return agreed;
}

double CountedScore::largestNoteErrorMs() const {
    ScoreReader reader;
    reader.openBytes(score);
    Times sounded;
    for (ScoreEvent event; reader.readEvent(event);) {
        // Only single note-ons are gathered, so notes held in chord events would make the result
        // infinite. Tracks count from 1 and channels from 0, hence the subtraction.
        if (event.type == SingleNoteOn) {
            sounded[{event.d(0) - 1, event.d(1)}].push_back(double(reader.getScorePosition()) *
                                                            tickMs);
        }
    }
    return largestDistance(noteOns(file), sounded, startMs);
}

// Writes the score back as MIDI and compares its note-ons with the original's. The written file
// begins at the score's first tick, so its times are moved by startMs. A file that cannot be read
// back counts as infinitely far off.
double CountedScore::largestRoundTripErrorMs() const {
    const std::vector<std::uint8_t> back = ScoreToMidi().write(score);
    MidiFile played;
    if (!played.read(back.data(), back.size())) {
        return INFINITY;
    }
    return largestDistance(noteOns(file), noteOns(played), startMs);
}
