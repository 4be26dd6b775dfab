#include "tests/tools/TempoplotChecks.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "tests/support/TestSupport.h"

namespace tempoplottest {

Finished run(const std::string& folder, const std::vector<std::string>& arguments) {
    std::string command = "cd '" + folder + "' && " TEMPOPLOT_BINARY;
    for (const std::string& argument : arguments) {
        command += " '" + argument + "'";
    }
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
    std::filesystem::remove(errPath);
    return finished;
}

PngPicture::PngPicture(const std::string& path)
    : surface(cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy) {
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

int PngPicture::pixelsOf(const TempoPicture::Colour& colour, const TempoPicture::Rect& r) const {
    cairo_surface_flush(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    int count = 0;
    for (int y = int(r.y); y < int(r.y + r.height); ++y) {
        for (int x = int(r.x); x < int(r.x + r.width); ++x) {
            const std::uint32_t pixel =
                *reinterpret_cast<const std::uint32_t*>(data + y * stride + 4 * x);
            const int rgb[] = {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
            bool near = true;
            for (int i = 0; i < 3; ++i) {
                near = near && std::abs(rgb[i] - colour[i] * 255) < 8;
            }
            count += near;
        }
    }
    return count;
}

namespace {

std::string property(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    const std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

// The styles of the paths below the node that run through more than two points.
void lineStyles(xmlNode* node, std::vector<std::string>& styles) {
    for (; node != nullptr; node = node->next) {
        const std::string path = property(node, "d");
        if (node->type == XML_ELEMENT_NODE &&
            xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>("path")) == 0 &&
            std::count(path.begin(), path.end(), 'L') > 2) {
            styles.push_back(property(node, "style"));
        }
        lineStyles(node->children, styles);
    }
}

}  // namespace

bool svgStrokesLine(const std::string& path, const TempoPicture::Colour& colour) {
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> svg(
        xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET), xmlFreeDoc);
    xmlNode* root = svg ? xmlDocGetRootElement(svg.get()) : nullptr;
    if (root == nullptr || xmlStrcmp(root->name, reinterpret_cast<const xmlChar*>("svg")) != 0) {
        return false;
    }
    char stroke[64];
    std::snprintf(stroke, sizeof stroke, "stroke:rgb(%g%%,%g%%,%g%%)", colour[0] * 100,
                  colour[1] * 100, colour[2] * 100);
    std::vector<std::string> styles;
    lineStyles(root, styles);
    return std::any_of(styles.begin(), styles.end(), [&](const std::string& style) {
        return style.find(stroke) != std::string::npos;
    });
}

}  // namespace tempoplottest
