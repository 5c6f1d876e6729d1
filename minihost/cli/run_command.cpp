// `minihost run`: meters an audio file or a generated signal through a box
// and writes its reports and its picture.
#include "run_command.hpp"

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>

#include "minihost/minihost.hpp"
#include "run_html.hpp"
#include "run_options.hpp"
#include "run_output_file.hpp"
#include "run_picture.hpp"
#include "run_progress.hpp"
#include "run_report.hpp"
#include "run_session.hpp"
#include "run_summary.hpp"

namespace minihost::cli {

namespace {

int run_checked(int argc, char** argv) {
    RunConfig config;
    const ParseOutcome outcome = parse_run_options(argc - 1, argv + 1, config);
    if (outcome == ParseOutcome::help) {
        std::cout << run_usage();
        return 0;
    }
    if (outcome == ParseOutcome::version) {
        std::cout << "minihost " << MINIHOST_VERSION << "\nmodule: "
                  << (config.module_path.empty() ? default_module_path() : config.module_path)
                  << "\n";
        return 0;
    }
    config.progress = stderr_is_terminal();
    if (!config.png_path.empty() && !can_draw_run_picture()) {
        throw RunError("this build cannot draw pictures (it has no cairo); leave out --png");
    }

    // No output may replace an input or another output.
    std::vector<std::pair<std::string, std::string>> inputs = {
        {"the audio file", config.input_path}, {"--box", config.box_path}};
    check_distinct_files(inputs, {{"--report", config.report_path},
                                  {"--png", config.png_path},
                                  {"--summary", config.summary_path},
                                  {"--html", config.html_path}});
    remove_temporaries_on_signals();

    // The input is checked before any output file is made.
    MeterRun meter(config);

    // The outputs are opened before the work so that an unwritable path
    // fails at once; they appear only when everything has succeeded.
    std::optional<OutputFile> report_file;
    std::optional<OutputFile> png_file;
    std::optional<OutputFile> summary_file;
    if (!config.summary_path.empty()) {
        summary_file.emplace(config.summary_path);
    }
    if (!config.report_path.empty() && config.report_path != "-") {
        report_file.emplace(config.report_path);
    }
    if (!config.png_path.empty() && config.png_path != "-") {
        png_file.emplace(config.png_path);
    }
    std::optional<OutputFile> html_file;
    std::optional<HtmlRecorder> html;
    if (!config.html_path.empty()) {
        html_file.emplace(config.html_path);
        meter.record_html(&html.emplace(config));
    }

    // Reports go out as the box sends them: to their file, or to standard
    // output as a stream.
    std::optional<ReportWriter> reports;
    if (report_file) {
        reports.emplace(report_file->stream(), config.report_format);
    } else if (config.report_path == "-") {
        reports.emplace(stdout, config.report_format);
    }

    const bool picture = !config.png_path.empty();
    const RunResult result = meter.run(picture, reports ? &*reports : nullptr);

    if (reports && !reports->finish()) {
        throw RunError(report_file ? "cannot write '" + config.report_path + "'"
                                   : std::string("cannot write the reports to standard output"));
    }
    if (picture) {
        std::string error;
        std::FILE* to = png_file ? png_file->stream() : stdout;
        if (!write_run_picture(result, to, error)) {
            throw RunError(error);
        }
        if (!png_file && std::fflush(stdout) != 0) {
            throw RunError("cannot write the picture to standard output");
        }
    }
    if (summary_file &&
        !write_summary(summary_file->stream(), *result.summary, config.summary_json)) {
        throw RunError("cannot write '" + config.summary_path + "'");
    }
    if (html) {
        std::string error;
        if (!html->write(html_file->stream(), result, error)) {
            throw RunError(error);
        }
    }
    // Every output is written: only now does each take its name.
    if (report_file) {
        report_file->commit();
    }
    if (png_file) {
        png_file->commit();
    }
    if (summary_file) {
        summary_file->commit();
    }
    if (html_file) {
        html_file->commit();
    }
    if (!config.quiet) {
        // Standard output may carry the reports or the picture; the
        // summary then goes beside them, to standard error.
        const bool stdout_taken = config.report_path == "-" || config.png_path == "-";
        std::FILE* to = stdout_taken ? stderr : stdout;
        const std::string table = summary_table(*result.summary);
        std::fputs(table.c_str(), to);
        std::fflush(to);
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
