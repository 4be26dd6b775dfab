#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "tools/tempoplot/BeatTable.h"
#include "toolkit/Recording.h"

typedef struct _cairo cairo_t;

// The picture of a performance, drawn with Cairo: the tempo led (and written) against time, with
// the bar lines numbered, above a piano roll of the notes on the same time line, with the beats
// and strikes as thin lines. A recording without markers gets the piano roll alone.
class TempoPicture {
  public:
    enum class Format { Png, Svg };
    struct Rect {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
    };
    // The plot areas; the tempo's is empty when the picture has none.
    struct Layout {
        Rect tempo;
        Rect roll;
    };
    using Colour = std::array<double, 3>;

    static Layout layout(int width, int height, bool withTempo);
    // The colour of the tempo led in the recording's `index`th score by name, counted from 0.
    static Colour scoreColour(std::size_t index);
    // The colour of the notes of a channel (0-15), at full loudness, and of the strike lines.
    static Colour channelColour(int channel);
    static Colour strikeColour();

    // `note` says in one line what the picture lacks, or is empty.
    TempoPicture(const Recording& recording, const BeatTable& table, std::string title,
                 std::string note);

    // The bytes of the picture in the format; false with Cairo's reason when it cannot draw.
    bool render(Format format, int width, int height, std::string& bytes, std::string& error) const;

  private:
    class Painter;

    const Recording& recording;
    const BeatTable& table;
    std::string title;
    std::string note;
};
