#include "tools/tempoplot/TempoPicture.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Every size is given for a 1600 x 900 picture and scaled with the picture.
constexpr int kDesignWidth = 1600;
constexpr int kDesignHeight = 900;
constexpr double kLeft = 90;
constexpr double kRight = 190;  // the legends stand in the right margin
constexpr double kTop = 70;
constexpr double kBottom = 60;
constexpr double kGap = 40;
constexpr double kTempoShare = 0.45;
constexpr double kTitleSize = 22;
constexpr double kLabelSize = 15;
constexpr double kTickSize = 13;

const TempoPicture::Colour kInk{0.1, 0.1, 0.1};
const TempoPicture::Colour kGrid{0.88, 0.88, 0.88};
const TempoPicture::Colour kBarLine{0.55, 0.55, 0.55};
const TempoPicture::Colour kBeatLine{0.78, 0.78, 0.78};
// Dark, and apart from every channel's colour, so that a strike never reads as a note.
const TempoPicture::Colour kStrikeLine{0.45, 0.0, 0.35};
const TempoPicture::Colour kNoteInk{0.7, 0.05, 0.05};

// Strong colours for the tempo lines, and lighter ones apart from them for the channels, so
// that a line never reads as a note.
const TempoPicture::Colour kScoreColours[] = {
    {0.12, 0.31, 0.69}, {0.80, 0.15, 0.15}, {0.10, 0.52, 0.25},
    {0.50, 0.20, 0.62}, {0.05, 0.50, 0.55}, {0.55, 0.35, 0.05},
};
const TempoPicture::Colour kChannelColours[16] = {
    {0.26, 0.58, 0.87}, {0.95, 0.55, 0.20}, {0.35, 0.75, 0.35}, {0.85, 0.35, 0.55},
    {0.60, 0.45, 0.85}, {0.55, 0.75, 0.20}, {0.95, 0.75, 0.15}, {0.30, 0.75, 0.75},
    {0.75, 0.50, 0.35}, {0.95, 0.40, 0.40}, {0.45, 0.45, 0.70}, {0.65, 0.65, 0.30},
    {0.40, 0.60, 0.50}, {0.85, 0.55, 0.80}, {0.50, 0.70, 0.90}, {0.60, 0.60, 0.60},
};

// A step of 1, 2 or 5 times a power of ten that cuts the range into about `count` parts.
double niceStep(double range, int count) {
    const double raw = std::max(range, 1e-9) / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0}) {
        if (m * power >= raw) {
            return m * power;
        }
    }
    return 10 * power;
}

std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// "C4" for key 60.
std::string keyName(int key) {
    static const char* const names[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                        "F#", "G",  "G#", "A",  "A#", "B"};
    return names[key % 12] + std::to_string(key / 12 - 1);
}

}  // namespace

// The drawing of one picture on one Cairo context: every part in its own routine, the sizes
// scaled to the picture.
class TempoPicture::Painter {
  public:
    Painter(const TempoPicture& picture, cairo_t* cr, int width, int height)
        : picture(picture),
          cr(cr),
          scale(std::min(double(width) / kDesignWidth, double(height) / kDesignHeight)),
          areas(layout(width, height, picture.recording.hasMarkers())),
          pictureWidth(width),
          endSeconds(std::max(picture.recording.getDurationMs() / 1000.0, 0.001)) {
        // A score played twice is one name in the legend, one colour in the plot; a score
        // without a tempo to draw has neither.
        for (const Recording::Score& score : picture.recording.getScores()) {
            const auto known = std::find(names.begin(), names.end(), score.name);
            if (known == names.end() && score.beats.size() >= 2) {
                names.push_back(score.name);
            }
            colourOf.push_back(
                scoreColour(std::find(names.begin(), names.end(), score.name) - names.begin()));
        }
    }

    void paint() {
        colour({1, 1, 1});
        cairo_paint(cr);
        text(kLeft * scale, 34 * scale, kTitleSize, picture.title);
        if (areas.tempo.height > 0) {
            paintTempo();
        }
        paintRoll();
        paintTimeAxis();
        paintNote();
    }

  private:
    double x(double seconds) const {
        return areas.roll.x + seconds / endSeconds * areas.roll.width;
    }

    void colour(const Colour& c, double alpha = 1.0) {
        cairo_set_source_rgba(cr, c[0], c[1], c[2], alpha);
    }

    // Lines thin with the picture, but never so far that they fade.
    void pen(double lineWidth) {
        cairo_set_line_width(cr, std::max(lineWidth * scale, lineWidth * 0.8));
    }

    void line(double x0, double y0, double x1, double y1, double lineWidth) {
        pen(lineWidth);
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        cairo_stroke(cr);
    }

    // How wide the text is in the size: the room it takes on its baseline.
    double advance(double size, const std::string& words) {
        cairo_select_font_face(
            cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
            size == kTitleSize ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, size * scale);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, words.c_str(), &extents);
        return extents.x_advance;
    }

    // Text whose left end of the baseline is at (x, y); `align` 0.5 centres it, 1 ends it there.
    void text(double x0, double y0, double size, const std::string& words, double align = 0,
              const Colour& c = kInk) {
        const double width = advance(size, words);
        colour(c);
        cairo_move_to(cr, x0 - align * width, y0);
        cairo_show_text(cr, words.c_str());
    }

    // The name, cut short with "~" where the words after it would not fit the room left.
    std::string fitted(std::string name, const std::string& after, double room) {
        std::string kept = name;
        while (kept.size() > 1 && advance(kTickSize, name + after) > room) {
            // A whole character at a time: half of one's UTF-8 bytes would show as junk.
            do {
                kept.pop_back();
            } while (!kept.empty() && (static_cast<unsigned char>(kept.back()) & 0xC0) == 0x80);
            name = kept + "~";
        }
        return name + after;
    }

    void verticalText(double x0, double y0, double size, const std::string& words) {
        cairo_save(cr);
        cairo_translate(cr, x0, y0);
        cairo_rotate(cr, -M_PI / 2);
        text(0, 0, size, words, 0.5);
        cairo_restore(cr);
    }

    void frame(const Rect& r) {
        colour(kInk);
        pen(1.0);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        cairo_stroke(cr);
    }

    void verticalLines(const Rect& r, const std::vector<Recording::Mark>& marks, const Colour& c,
                       double alpha) {
        colour(c, alpha);
        for (const Recording::Mark& mark : marks) {
            line(x(mark.ms / 1000), r.y, x(mark.ms / 1000), r.y + r.height, 1.0);
        }
    }

    void paintTempo() {
        const Rect& r = areas.tempo;
        // A steady beat keeps a span of 20 bpm, so that a millisecond's wobble stays small.
        const auto [lowest, highest] = picture.table.bpmRange();
        const double middle = (lowest + highest) / 2;
        const double span = std::max(highest - lowest, 20.0) * 1.2;
        low = std::max(0.0, middle - span / 2);
        high = low + span;
        auto y = [&](double bpm) {
            return r.y + r.height - (std::clamp(bpm, low, high) - low) / (high - low) * r.height;
        };
        const double step = niceStep(high - low, 6);
        // Without a tempo the axis has no numbers to show.
        const double first = highest > 0 ? std::ceil(low / step) * step : high;
        for (double bpm = first; bpm < high; bpm += step) {
            colour(kGrid);
            line(r.x, y(bpm), r.x + r.width, y(bpm), 1.0);
            text(r.x - 8 * scale, y(bpm) + 4 * scale, kTickSize, format("%g", bpm), 1);
        }
        verticalText(r.x - 55 * scale, r.y + r.height / 2, kLabelSize, "tempo (beats per minute)");
        verticalLines(r, picture.recording.getMeasures(), kBarLine, 1.0);
        paintMeasureNumbers(r);
        paintTempoLines(y);
        paintOffTheScale(r);
        frame(r);
        paintTempoLegend(r);
    }

    void paintMeasureNumbers(const Rect& r) {
        const std::vector<Recording::Mark>& measures = picture.recording.getMeasures();
        // Numbers need about 30 points each; a crowded recording numbers every few bars.
        const double perBar = r.width / std::max<std::size_t>(measures.size(), 1);
        int every = 1;
        for (int candidate : {1, 2, 4, 5, 10, 20, 50, 100, 200, 500}) {
            every = candidate;
            if (perBar * candidate >= 30 * scale) {
                break;
            }
        }
        // Where two numbers would touch (a score's last bar and the next score's first), the
        // first bar of the score that begins is the one kept.
        struct Label {
            double left;
            double right;
            int value;
        };
        std::vector<Label> labels;
        int previous = 0;
        for (const Recording::Mark& mark : measures) {
            const bool scoreStarts = mark.value <= previous;
            previous = mark.value;
            if (mark.value % every != 0 && every != 1 && !scoreStarts) {
                continue;
            }
            const double half = advance(kTickSize, std::to_string(mark.value)) / 2 + 2 * scale;
            const Label label{x(mark.ms / 1000) - half, x(mark.ms / 1000) + half, mark.value};
            while (scoreStarts && !labels.empty() && labels.back().right > label.left) {
                labels.pop_back();
            }
            if (labels.empty() || labels.back().right <= label.left) {
                labels.push_back(label);
            }
        }
        for (const Label& label : labels) {
            text((label.left + label.right) / 2, r.y - 8 * scale, kTickSize,
                 std::to_string(label.value), 0.5);
        }
        text(r.x - 16 * scale, r.y - 8 * scale, kTickSize, "measure", 1);
    }

    template <typename ToY>
    void paintTempoLines(ToY y) {
        const std::size_t scores = picture.recording.getScores().size();
        for (std::size_t s = 0; s < scores; ++s) {
            paintTempoLine(s, &BeatTable::Row::writtenBpm, y, true);
            paintTempoLine(s, &BeatTable::Row::ledBpm, y, false);
        }
    }

    // The line of one score through its beats, broken where a beat has no value.
    template <typename ToY>
    void paintTempoLine(std::size_t score, std::optional<double> BeatTable::Row::*value, ToY y,
                        bool dashed) {
        cairo_rectangle(cr, areas.tempo.x, areas.tempo.y, areas.tempo.width, areas.tempo.height);
        cairo_save(cr);
        cairo_clip(cr);
        colour(colourOf[score], dashed ? 0.8 : 1.0);
        pen(dashed ? 2.0 : 2.5);
        const double dash[] = {8 * scale, 5 * scale};
        cairo_set_dash(cr, dash, dashed ? 2 : 0, 0);
        bool drawing = false;
        std::vector<std::tuple<double, double, double>> points;
        for (const BeatTable::Row& row : picture.table.getRows()) {
            if (row.score != score) {
                continue;
            }
            if (!(row.*value)) {
                drawing = false;
                continue;
            }
            const double px = x(row.seconds);
            const double py = y(*(row.*value));
            drawing ? cairo_line_to(cr, px, py) : cairo_move_to(cr, px, py);
            drawing = true;
            points.emplace_back(px, py, *(row.*value));
        }
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        for (const auto& [px, py, bpm] : points) {
            if (bpm > high || bpm < low) {
                edgeMark(px, bpm > high);
            } else if (!dashed) {
                cairo_arc(cr, px, py, 3.5 * scale, 0, 2 * M_PI);
                cairo_fill(cr);
            }
        }
        cairo_restore(cr);
    }

    // A tempo beyond the axis: a triangle on its edge, pointing out.
    void edgeMark(double px, bool above) {
        const Rect& r = areas.tempo;
        const double edge = above ? r.y : r.y + r.height;
        const double inward = (above ? 1 : -1) * 9 * scale;
        cairo_move_to(cr, px, edge);
        cairo_line_to(cr, px - 5 * scale, edge + inward);
        cairo_line_to(cr, px + 5 * scale, edge + inward);
        cairo_close_path(cr);
        cairo_fill(cr);
    }

    // How far the tempi beyond the axis went, led and written, beside the edge they are marked
    // on: "▲ beyond the axis: led 387, written 2500 bpm".
    void paintOffTheScale(const Rect& r) {
        for (const bool above : {true, false}) {
            std::string words;
            for (const auto value : {&BeatTable::Row::ledBpm, &BeatTable::Row::writtenBpm}) {
                double farthest = 0;
                for (const BeatTable::Row& row : picture.table.getRows()) {
                    const std::optional<double>& bpm = row.*value;
                    if (bpm && (above ? *bpm > high && *bpm > farthest
                                      : *bpm < low && (farthest == 0 || *bpm < farthest))) {
                        farthest = *bpm;
                    }
                }
                if (farthest > 0) {
                    words += std::string(words.empty() ? "" : ", ") +
                             (value == &BeatTable::Row::ledBpm ? "led " : "written ") +
                             format("%.0f", farthest);
                }
            }
            if (!words.empty()) {
                text(r.x + r.width - 8 * scale,
                     above ? r.y + 24 * scale : r.y + r.height - 14 * scale, kTickSize,
                     (above ? "\u25B2 beyond the axis: " : "\u25BC beyond the axis: ") + words +
                         " bpm",
                     1);
            }
        }
    }

    void legendSample(double x0, double y0, const Colour& c, bool dashed,
                      const std::string& words) {
        colour(c);
        const double dash[] = {8 * scale, 5 * scale};
        cairo_set_dash(cr, dash, dashed ? 2 : 0, 0);
        line(x0, y0 - 5 * scale, x0 + 30 * scale, y0 - 5 * scale, 2.5);
        cairo_set_dash(cr, nullptr, 0, 0);
        text(x0 + 38 * scale, y0, kTickSize, words);
    }

    // A line per score by name, "led" or, where no strike released its beats, "by the clock";
    // under it, in its colour, its written tempo where there is one.
    void paintTempoLegend(const Rect& r) {
        const double x0 = r.x + r.width + 15 * scale;
        const double room = pictureWidth - (x0 + 38 * scale) - 6 * scale;
        double y0 = r.y + 16 * scale;
        for (std::size_t n = 0; n < names.size(); ++n) {
            const std::string name = names[n].empty() ? "(no name)" : names[n];
            const bool led =
                nameHas(names[n], [](const BeatTable::Row& row) { return row.strike.has_value(); });
            legendSample(x0, y0, scoreColour(n), false,
                         fitted(name, led ? " led" : " by the clock", room));
            y0 += 22 * scale;
            if (nameHas(names[n],
                        [](const BeatTable::Row& row) { return row.writtenBpm.has_value(); })) {
                legendSample(x0, y0, scoreColour(n), true, "written");
                y0 += 22 * scale;
            }
        }
    }

    template <typename Test>
    bool nameHas(const std::string& name, Test test) const {
        const std::vector<BeatTable::Row>& rows = picture.table.getRows();
        return std::any_of(rows.begin(), rows.end(), [&](const BeatTable::Row& row) {
            return picture.recording.getScores()[row.score].name == name && test(row);
        });
    }

    void paintRoll() {
        const Rect& r = areas.roll;
        const std::vector<Recording::Note>& notes = picture.recording.getNotes();
        int lowKey = 127;
        int highKey = 0;
        for (const Recording::Note& note : notes) {
            lowKey = std::min(lowKey, note.key);
            highKey = std::max(highKey, note.key);
        }
        if (notes.empty()) {
            lowKey = 60;
            highKey = 60;
        }
        // An octave at least, so that a few notes do not become tall bars.
        const int spare = std::max(0, 12 - (highKey - lowKey)) / 2;
        lowKey = std::max(0, lowKey - spare - 1);
        highKey = std::min(127, highKey + spare + 1);
        const double row = r.height / (highKey - lowKey + 1);
        auto y = [&](int key) { return r.y + r.height - (key - lowKey + 1) * row; };
        // Every C is named, and every G too while there is room.
        const bool roomy = highKey - lowKey <= 36;
        for (int key = lowKey; key <= highKey; ++key) {
            if (key % 12 == 0 || (roomy && key % 12 == 7)) {
                colour(kGrid);
                line(r.x, y(key) + row, r.x + r.width, y(key) + row, 1.0);
                text(r.x - 8 * scale, y(key) + row / 2 + 4 * scale, kTickSize, keyName(key), 1);
            }
        }
        verticalText(r.x - 55 * scale, r.y + r.height / 2, kLabelSize, "pitch");
        std::vector<Recording::Mark> beats;
        for (const Recording::Score& score : picture.recording.getScores()) {
            for (const Recording::Beat& beat : score.beats) {
                beats.push_back({beat.ms, beat.number});
            }
        }
        verticalLines(r, beats, kBeatLine, 1.0);
        verticalLines(r, picture.recording.getMeasures(), kBarLine, 1.0);
        verticalLines(r, picture.recording.getStrikes(), kStrikeLine, 0.5);
        std::set<int> channels;
        for (const Recording::Note& note : notes) {
            colour(kChannelColours[note.channel], 0.25 + 0.75 * note.velocity / 127.0);
            const double start = x(note.startMs / 1000);
            const double length = std::max(x(note.endMs / 1000) - start, 1.5 * scale);
            cairo_rectangle(cr, start, y(note.key) + 0.05 * row, length, std::max(row * 0.9, 1.0));
            cairo_fill(cr);
            channels.insert(note.channel);
        }
        frame(r);
        paintRollLegend(r, channels);
    }

    void paintRollLegend(const Rect& r, const std::set<int>& channels) {
        const double x0 = r.x + r.width + 15 * scale;
        double y0 = r.y + 16 * scale;
        for (int channel : channels) {
            colour(kChannelColours[channel]);
            cairo_rectangle(cr, x0, y0 - 11 * scale, 30 * scale, 11 * scale);
            cairo_fill(cr);
            text(x0 + 38 * scale, y0, kTickSize, "channel " + std::to_string(channel + 1));
            y0 += 20 * scale;
        }
        if (!channels.empty()) {
            text(x0, y0, kTickSize - 2, "(darker: louder)");
            y0 += 26 * scale;
        }
        if (picture.recording.hasMarkers()) {
            legendSample(x0, y0, kBeatLine, false, "beat");
            legendSample(x0, y0 + 20 * scale, kStrikeLine, false, "strike");
            legendSample(x0, y0 + 40 * scale, kBarLine, false, "bar line");
        }
    }

    void paintTimeAxis() {
        const Rect& r = areas.roll;
        const double step = niceStep(endSeconds, 12);
        for (double s = 0; s <= endSeconds + 1e-9; s += step) {
            colour(kInk);
            line(x(s), r.y + r.height, x(s), r.y + r.height + 6 * scale, 1.0);
            text(x(s), r.y + r.height + 22 * scale, kTickSize, format("%g", s), 0.5);
        }
        text(r.x + r.width / 2, r.y + r.height + 46 * scale, kLabelSize, "time (s)", 0.5);
    }

    void paintNote() {
        if (picture.note.empty()) {
            return;
        }
        const Rect& r = areas.tempo.height > 0 ? areas.tempo : areas.roll;
        text(r.x + 12 * scale, r.y + 24 * scale, kLabelSize, picture.note, 0, kNoteInk);
    }

    const TempoPicture& picture;
    cairo_t* cr;
    const double scale;
    const Layout areas;
    const double pictureWidth;
    const double endSeconds;
    // The tempo axis, once drawn.
    double low = 0;
    double high = 0;
    std::vector<std::string> names;
    std::vector<Colour> colourOf;  // by the index of the score in the recording
};

TempoPicture::Layout TempoPicture::layout(int width, int height, bool withTempo) {
    const double scale = std::min(double(width) / kDesignWidth, double(height) / kDesignHeight);
    const double left = kLeft * scale;
    const double plotWidth = width - left - kRight * scale;
    const double top = kTop * scale;
    const double plotHeight = height - top - kBottom * scale;
    Layout areas;
    if (!withTempo) {
        areas.roll = {left, top, plotWidth, plotHeight};
        return areas;
    }
    const double gap = kGap * scale;
    const double tempoHeight = (plotHeight - gap) * kTempoShare;
    areas.tempo = {left, top + 12 * scale, plotWidth, tempoHeight - 12 * scale};
    areas.roll = {left, top + tempoHeight + gap, plotWidth, plotHeight - tempoHeight - gap};
    return areas;
}

TempoPicture::Colour TempoPicture::scoreColour(std::size_t index) {
    return kScoreColours[index % std::size(kScoreColours)];
}

TempoPicture::Colour TempoPicture::channelColour(int channel) {
    return kChannelColours[channel & 0x0F];
}

TempoPicture::Colour TempoPicture::strikeColour() {
    return kStrikeLine;
}

TempoPicture::TempoPicture(const Recording& recording, const BeatTable& table, std::string title,
                           std::string note)
    : recording(recording), table(table), title(std::move(title)), note(std::move(note)) {}

namespace {

cairo_status_t appendTo(void* bytes, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(bytes)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool TempoPicture::render(Format format, int width, int height, std::string& bytes,
                          std::string& error) const {
    bytes.clear();
    cairo_surface_t* surface =
        format == Format::Svg ? cairo_svg_surface_create_for_stream(appendTo, &bytes, width, height)
                              : cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    Painter(*this, cr, width, height).paint();
    cairo_destroy(cr);
    cairo_status_t status = cairo_surface_status(surface);
    if (status == CAIRO_STATUS_SUCCESS && format == Format::Png) {
        status = cairo_surface_write_to_png_stream(surface, appendTo, &bytes);
    }
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) {
        status = cairo_surface_status(surface);
    }
    cairo_surface_destroy(surface);
    // Cairo and fontconfig keep the fonts they found for the next picture; a program draws
    // one, and lets them go, so that a leak checker sees nothing held at the end.
    cairo_debug_reset_static_data();
    FcFini();
    if (status != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(status);
        return false;
    }
    return true;
}
