#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/tempoplot/TempoPicture.h"

// The real tempoplot run in a folder, and what its pictures hold, for its own tests and the
// end-to-end test of a conducted recording.
namespace tempoplottest {

struct Finished {
    int status;
    std::string out;
    std::string err;
};

// Runs tempoplot in the folder with the arguments (each quoted for the shell).
Finished run(const std::string& folder, const std::vector<std::string>& arguments);

// A PNG as Cairo reads it back; not valid when it is not a PNG.
class PngPicture {
  public:
    explicit PngPicture(const std::string& path);
    bool valid() const { return surface != nullptr; }
    int width() const;
    int height() const;
    // Pixels of the colour, to within a little antialiasing, inside the rectangle.
    int pixelsOf(const TempoPicture::Colour& colour, const TempoPicture::Rect& r) const;

  private:
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface;
};

// Whether the file parses as an SVG document in which a path through more than two points is
// stroked in the colour: a line of a plot, not a legend's sample.
bool svgStrokesLine(const std::string& path, const TempoPicture::Colour& colour);

// One text of an SVG picture as Cairo writes it: a group of glyphs on one baseline.
struct SvgText {
    double y;
    double firstX;  // where its first glyph starts
    double lastX;   // where its last glyph starts
};
// The texts of the picture, in the order drawn; none when it is not an SVG document.
std::vector<SvgText> svgTexts(const std::string& path);

// Whether a dashed path through two points, a legend's sample, is stroked in the colour.
bool svgHasDashedSample(const std::string& path, const TempoPicture::Colour& colour);

}  // namespace tempoplottest
