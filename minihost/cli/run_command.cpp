// `minihost run`: meters an audio file or a generated signal through a box
// and writes its reports and its picture.
#include "run_command.hpp"

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>

#include "run_html.hpp"
#include "run_options.hpp"
#include "run_output_file.hpp"
#include "run_picture.hpp"
#include "run_progress.hpp"
#include "run_report.hpp"
#include "run_session.hpp"

namespace minihost::cli {

namespace {

int run_checked(int argc, char** argv) {
    RunConfig config;
    if (parse_run_options(argc - 1, argv + 1, config) == ParseOutcome::help) {
        std::cout << run_usage();
        return 0;
    }
    config.progress = stderr_is_terminal();
    if (!config.png_path.empty() && !can_draw_run_picture()) {
        throw RunError("this build cannot draw pictures (it has no cairo); leave out --png");
    }

    // The input is checked before any output file is made.
    MeterRun meter(config);

    // The outputs are opened before the work so that an unwritable path
    // fails at once; they appear only when everything has succeeded.
    std::optional<OutputFile> report_file;
    std::optional<OutputFile> png_file;
    if (!config.report_path.empty() && config.report_path != "-") {
        report_file.emplace(config.report_path);
    }
    if (!config.png_path.empty()) png_file.emplace(config.png_path);
    std::optional<OutputFile> html_file;
    std::optional<HtmlRecorder> html;
    if (!config.html_path.empty()) {
        html_file.emplace(config.html_path);
        meter.record_html(&html.emplace(config));
    }

    const RunResult result = meter.run(png_file.has_value());

    if (report_file) {
        if (!write_reports(report_file->stream(), result.reports, config.report_format)) {
            throw RunError("cannot write '" + config.report_path + "'");
        }
    }
    if (png_file) {
        std::string error;
        if (!write_run_picture(result, png_file->stream(), error)) throw RunError(error);
    }
    if (html) {
        std::string error;
        if (!html->write(html_file->stream(), result, error)) throw RunError(error);
    }
    if (report_file) report_file->commit();
    if (png_file) png_file->commit();
    if (html_file) html_file->commit();
    if (config.report_path == "-") {
        if (!write_reports(stdout, result.reports, config.report_format) ||
            std::fflush(stdout) != 0) {
            throw RunError("cannot write the reports to standard output");
        }
    }
    return 0;
}

}  // namespace

int run_main(int argc, char** argv) {
    try {
        return run_checked(argc, argv);
    } catch (const RunError& error) {
        std::cerr << "minihost run: " << error.what() << "\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "minihost run: " << error.what() << "\n";
        return 1;
    }
}

}  // namespace minihost::cli
