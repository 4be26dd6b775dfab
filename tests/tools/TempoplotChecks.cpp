/*
 * Runs tempoplot as a child process and inspects the pictures it writes. A PNG is loaded through
 * Cairo and judged by counting pixels near a colour. An SVG is parsed by libxml2 and its tree
 * walked recursively, collecting either path styles or the positions of glyphs. Each SVG check
 * parses the file anew and keeps no state, and a file that is not an SVG document yields false or
 * an empty list.
 */
#include "tests/tools/TempoplotChecks.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "tests/support/TestSupport.h"

namespace tempoplottest {

Finished run(const std::string& folder, const std::vector<std::string>& arguments) {
    // Single quotes keep spaces in names together, so neither the folder nor an argument may
    // contain a single quote. A failed cd stops the command before tempoplot runs.
    std::string command = "cd '" + folder + "' && " TEMPOPLOT_BINARY;
    for (const std::string& argument : arguments) {
        command += " '" + argument + "'";
    }
    // popen hands back one stream, so standard error goes to a file and stays apart from the
    // output. The shell opens that file after the cd, so the folder must be an absolute path.
    const std::string errPath = folder + "/tempoplot.err";
    command += " 2>'" + errPath + "'";
    Finished finished{-1, "", ""};
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        finished.out.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::vector<std::uint8_t> err = testsupport::readFileBytes(errPath);
    finished.err.assign(err.begin(), err.end());
    // Removed so that a test listing the folder finds nothing that the helper itself put there.
    std::filesystem::remove(errPath);
    return finished;
}

PngPicture::PngPicture(const std::string& path)
    : surface(cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy) {
    // On failure Cairo returns an error surface, not null. Dropping it is what makes valid()
    // false; the other methods need a valid picture.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        surface.reset();
    }
}

int PngPicture::width() const {
    return cairo_image_surface_get_width(surface.get());
}

int PngPicture::height() const {
    return cairo_image_surface_get_height(surface.get());
}

// The rectangle's edges are cut to whole pixels, with the right and bottom ones left out. It must
// lie inside the picture, as the coordinates index the pixel data directly.
int PngPicture::pixelsOf(const TempoPicture::Colour& colour, const TempoPicture::Rect& r) const {
    // Cairo requires a flush before its pixel memory is read directly.
    cairo_surface_flush(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    int count = 0;
    for (int y = int(r.y); y < int(r.y + r.height); ++y) {
        for (int x = int(r.x); x < int(r.x + r.width); ++x) {
            // A pixel is a 32-bit word in native byte order with red in bits 16 to 23, and rows
            // lie stride bytes apart.
            const std::uint32_t pixel =
                *reinterpret_cast<const std::uint32_t*>(data + y * stride + 4 * x);
            const int rgb[] = {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
            bool near = true;
            for (int i = 0; i < 3; ++i) {
                // A component of 0.5 is 127.5 on the scale of 255, so values from 120 to 135 match
                // it.
                near = near && std::abs(rgb[i] - colour[i] * 255) < 8;
            }
            count += near;
        }
    }
    return count;
}

namespace {

std::string property(xmlNode* node, const char* name) {
    // libxml2 allocates the value, so it is freed after the copy. A missing attribute, or a node
    // that is not an element, reads as empty text.
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    const std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

bool named(xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// The styles of the paths below the node whose count of line segments passes the test.
template <typename Segments>
void pathStyles(xmlNode* node, Segments segments, std::vector<std::string>& styles) {
    for (; node != nullptr; node = node->next) {
        // Each straight segment is an L command, so "M 0 0 L 5 5" counts as one.
        const std::string path = property(node, "d");
        if (named(node, "path") && segments(std::count(path.begin(), path.end(), 'L'))) {
            styles.push_back(property(node, "style"));
        }
        pathStyles(node->children, segments, styles);
    }
}

// A group with glyph references directly below it is one text; any other node is searched further
// down.
void texts(xmlNode* node, std::vector<SvgText>& found) {
    for (; node != nullptr; node = node->next) {
        if (named(node, "g") && node->children != nullptr) {
            std::optional<SvgText> text;
            for (xmlNode* glyph = node->children; glyph != nullptr; glyph = glyph->next) {
                if (named(glyph, "use")) {
                    const double x = std::atof(property(glyph, "x").c_str());
                    const double y = std::atof(property(glyph, "y").c_str());
                    // The first glyph sets the baseline and both ends, and later ones move just
                    // the last: glyphs at x 10, 18 and 26 on y 40 give {40, 10, 26}.
                    text = text ? SvgText{text->y, text->firstX, x} : SvgText{y, x, x};
                }
            }
            if (text) {
                found.push_back(*text);
                continue;
            }
        }
        texts(node->children, found);
    }
}

using Document = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// The document's svg element, or null.
xmlNode* svgRoot(const Document& svg) {
    xmlNode* root = svg ? xmlDocGetRootElement(svg.get()) : nullptr;
    return root != nullptr && named(root, "svg") ? root : nullptr;
}

// The result is searched for as plain text, so it has to match Cairo's way of writing a colour:
// 0.5, 0.25, 1 becomes stroke:rgb(50%,25%,100%).
std::string strokeOf(const TempoPicture::Colour& colour) {
    char stroke[64];
    std::snprintf(stroke, sizeof stroke, "stroke:rgb(%g%%,%g%%,%g%%)", colour[0] * 100,
                  colour[1] * 100, colour[2] * 100);
    return stroke;
}

}  // namespace

std::vector<SvgText> svgTexts(const std::string& path) {
    const Document svg(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET), xmlFreeDoc);
    std::vector<SvgText> found;
    if (xmlNode* root = svgRoot(svg)) {
        texts(root->children, found);
    }
    return found;
}

bool svgHasDashedSample(const std::string& path, const TempoPicture::Colour& colour) {
    const Document svg(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET), xmlFreeDoc);
    xmlNode* root = svgRoot(svg);
    std::vector<std::string> styles;
    if (root != nullptr) {
        pathStyles(
            root, [](long segments) { return segments == 1; }, styles);
    }
    const std::string stroke = strokeOf(colour);
    // Colour and dashes must stand in the same style; a solid line of this colour beside a dashed
    // one of another does not pass.
    return std::any_of(styles.begin(), styles.end(), [&](const std::string& style) {
        return style.find(stroke) != std::string::npos &&
               style.find("stroke-dasharray") != std::string::npos;
    });
}

bool svgStrokesLine(const std::string& path, const TempoPicture::Colour& colour) {
    const Document svg(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET), xmlFreeDoc);
    xmlNode* root = svgRoot(svg);
    if (root == nullptr) {
        return false;
    }
    const std::string stroke = strokeOf(colour);
    std::vector<std::string> styles;
    // A line counts from three segments on, so a legend's sample of one segment cannot pass for a
    // plot.
    pathStyles(
        root, [](long segments) { return segments > 2; }, styles);
    return std::any_of(styles.begin(), styles.end(), [&](const std::string& style) {
        return style.find(stroke) != std::string::npos;
    });
}

}  // namespace tempoplottest
