/*
 * Turns the beats of a recording into rows and derives tempi from them. The constructor fills in
 * the led tempo from the time between neighbouring beats; addWritten may then add the written
 * tempo to the rows whose score matches. The axis range and the CSV are both computed from those
 * rows on request, so they reflect whatever has been added by then. The table keeps a reference to
 * the recording, not a copy, so the recording must outlive it and stay unchanged.
 */
#include "tools/tempoplot/BeatTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// "score1" of "./score1.p" or ".\score1.p": the conductor names a score as it was typed.
std::string stemOf(const std::string& name) {
    const std::size_t slash = name.find_last_of("/\\");
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::size_t dot = file.find_last_of('.');
    // Only the last extension goes: "a.b.p" gives "a.b". A name whose only dot comes first, such
    // as ".p", stays whole rather than becoming empty.
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: a"b becomes "a""b".
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\n\r") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

// A missing value becomes an empty cell, so that it cannot be mistaken for a measured zero.
std::string number(const std::optional<double>& value, const char* format) {
    if (!value) {
        return "";
    }
    char text[32];
    std::snprintf(text, sizeof text, format, *value);
    return text;
}

}  // namespace

BeatTable::BeatTable(const Recording& recording) : recording(recording) {
    const std::vector<Recording::Score>& scores = recording.getScores();
    for (std::size_t s = 0; s < scores.size(); ++s) {
        const std::vector<Recording::Beat>& beats = scores[s].beats;
        for (std::size_t i = 0; i < beats.size(); ++i) {
            Row row{s,  beats[i].measure, beats[i].number, beats[i].ms / 1000.0, {}, {},
                    {}, beats[i].strike};
            // The last beat of a score has no next one, and two beats may share a time; both give
            // 0 here and leave the interval and the led tempo unset, which also avoids dividing by
            // zero. Beats 500 ms apart give 120 bpm.
            const double interval = i + 1 < beats.size() ? beats[i + 1].ms - beats[i].ms : 0;
            if (interval > 0) {
                row.intervalMs = interval;
                row.ledBpm = 60000.0 / interval;
            }
            rows.push_back(row);
        }
    }
}

// Only the recording's names are cut to their stems, so the name passed in must already be one. A
// score played twice yields both indices.
std::vector<std::size_t> BeatTable::scoresNamed(const std::string& name) const {
    const std::vector<Recording::Score>& scores = recording.getScores();
    std::vector<std::size_t> named;
    for (std::size_t s = 0; s < scores.size(); ++s) {
        if (stemOf(scores[s].name) == name) {
            named.push_back(s);
        }
    }
    if (named.empty() && scores.size() == 1) {
        named.push_back(0);
    }
    return named;
}

bool BeatTable::addWritten(const WrittenTempo& score) {
    const std::vector<std::size_t> named = scoresNamed(score.getName());
    if (named.empty()) {
        error = "the score " + score.getName() + " is none of the recording's scores";
        return false;
    }
    auto ofScore = [&](const Row& row) {
        return std::find(named.begin(), named.end(), row.score) != named.end();
    };
    // The highest beat number led, not the number of beats, since a beat number may repeat or be
    // skipped.
    int led = 0;
    for (const Row& row : rows) {
        led = ofScore(row) ? std::max(led, row.beat) : led;
    }
    // Checked before the loop that fills the rows, so a refused score leaves them untouched.
    if (led > score.beatCount()) {
        error = "the score " + score.getName() + " holds " + std::to_string(score.beatCount()) +
                " beats, fewer than the " + std::to_string(led) +
                " of the recording: not the score conducted";
        return false;
    }
    for (Row& row : rows) {
        const double bpm = score.tempoAfterBeat(row.beat);
        if (ofScore(row) && bpm > 0) {
            row.writtenBpm = bpm;
        }
    }
    written = true;
    return true;
}

std::pair<double, double> BeatTable::bpmRange() const {
    const auto [lowest, highest] = fences();
    std::pair<double, double> range{0, 0};
    for (const Row& row : rows) {
        for (const std::optional<double>& bpm : {row.ledBpm, row.writtenBpm}) {
            if (bpm && *bpm >= lowest && *bpm <= highest) {
                // 0 stands for "none yet", which works because rows hold only tempi above zero.
                range.first = range.first == 0 ? *bpm : std::min(range.first, *bpm);
                range.second = std::max(range.second, *bpm);
            }
        }
    }
    return range;
}

// Tukey's far fences on the logarithm of the tempi led (tempo is a ratio: a beat twice as fast
// is as far as one twice as slow), three spreads of the middle half beyond it, and never
// closer than a factor of two, so that a performance's own rubato, a change of tempo or a
// ritardando stays inside. Without a tempo led, the written tempo sets them.
std::pair<double, double> BeatTable::fences() const {
    std::vector<double> logs;
    for (const bool led : {true, false}) {
        for (const Row& row : rows) {
            const std::optional<double>& bpm = led ? row.ledBpm : row.writtenBpm;
            if (bpm && *bpm > 0) {
                logs.push_back(std::log(*bpm));
            }
        }
        if (!logs.empty()) {
            break;
        }
    }
    if (logs.empty()) {
        return {0, 0};
    }
    std::sort(logs.begin(), logs.end());
    // Quartiles are picked by index without interpolation: of 8 sorted values, those at 2 and 6.
    // With a single value both are index 0.
    const double lower = logs[logs.size() / 4];
    const double upper = logs[logs.size() * 3 / 4];
    // Quartiles of 100 and 120 bpm give 3 * ln 1.2 = 0.55, less than ln 2 = 0.69, so the fences
    // are 50 and 240. Quartiles of 80 and 120 give 1.22, and fences near 24 and 405.
    const double reach = std::max(3 * (upper - lower), std::log(2.0));
    return {std::exp(lower - reach), std::exp(upper + reach)};
}

std::string BeatTable::csv() const {
    std::string text =
        "score,measure,beat,time_s,interval_ms,tempo_led_bpm,tempo_written_bpm,strike\n";
    // The cells must keep the order of the header's columns. The score appears under its full
    // recorded name, not its stem.
    for (const Row& row : rows) {
        text += csvField(recording.getScores()[row.score].name) + "," +
                std::to_string(row.measure) + "," + std::to_string(row.beat) + "," +
                number(row.seconds, "%.3f") + "," + number(row.intervalMs, "%.1f") + "," +
                number(row.ledBpm, "%.2f") + "," + number(row.writtenBpm, "%.2f") + "," +
                (row.strike ? std::to_string(*row.strike) : "") + "\n";
    }
    return text;
}
