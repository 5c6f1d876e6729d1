// Writes a `minihost run --html` page together with the cairo render of the
// frames it shows at given times, from the same recorded paints, so that a
// browser's replay of the page can be compared with them pixel for pixel.
//
//   html_frames SCALE OUT_FOLDER T1,T2,... -- RUN OPTIONS (with --html)
//
// writes OUT_FOLDER/frame_<k>.png for the k-th time, SCALE device pixels to
// a box pixel.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "minihost/graphics.hpp"
#include "run_html.hpp"
#include "run_options.hpp"
#include "run_session.hpp"

namespace {

int side(double size) { return size > 1.0 ? static_cast<int>(std::ceil(size)) : 1; }

bool write_scaled_png(const minihost::Painting& painting, double scale, const std::string& path) {
    cairo_surface_t* surface = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, side(painting.rect.width * scale), side(painting.rect.height * scale));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    const bool rendered = minihost::render(painting, cr);
    cairo_destroy(cr);
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return rendered && written;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace minihost::cli;
    if (argc < 5 || std::string(argv[4]) != "--") {
        std::cerr << "usage: html_frames SCALE OUT_FOLDER T1,T2,... -- RUN OPTIONS\n";
        return 2;
    }
    try {
        const double scale = std::stod(argv[1]);
        const std::string folder = argv[2];
        std::vector<double> wanted;
        std::stringstream list(argv[3]);
        for (std::string item; std::getline(list, item, ',');) {
            wanted.push_back(std::stod(item));
        }
        RunConfig config;
        parse_run_options(argc - 5, argv + 5, config);
        if (config.html_path.empty()) {
            std::cerr << "html_frames: the run options need --html\n";
            return 2;
        }
        MeterRun meter(config);
        HtmlRecorder html(config);
        // The page shows the last frame taken at or before a time, and the
        // first frame before any was taken.
        std::vector<minihost::Painting> shown(wanted.size());
        html.on_frame = [&](size_t index, double t_ms, const minihost::Painting& painting) {
            for (size_t k = 0; k < wanted.size(); ++k) {
                if (index == 0 || t_ms <= wanted[k]) {
                    shown[k] = painting;
                }
            }
        };
        meter.record_html(&html);
        const RunResult result = meter.run(false);
        std::FILE* out = std::fopen(config.html_path.c_str(), "wb");
        std::string error;
        if (out == nullptr || !html.write(out, result, error) || std::fclose(out) != 0) {
            std::cerr << "html_frames: cannot write the page: " << error << "\n";
            return 1;
        }
        for (size_t k = 0; k < wanted.size(); ++k) {
            const std::string path = folder + "/frame_" + std::to_string(k) + ".png";
            if (!write_scaled_png(shown[k], scale, path)) {
                std::cerr << "html_frames: cannot write " << path << "\n";
                return 1;
            }
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "html_frames: " << error.what() << "\n";
        return 1;
    }
}
