/*
 * Reads the command line of `minihost validate`, runs the checks on one class and prints a table
 * row as each check ends. The name of the check under way is kept in an atomic, so that a crash
 * handler can still write a row for it. A finished check, a hang and a crash each take their own
 * way out: the first is counted and the run goes on, while the other two print a failed row and
 * end the process with status 1. Signal handlers and the problem sink are installed before the
 * checks start.
 */
#include "validate_main.hpp"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "command_class.hpp"
#include "validate_checks.hpp"

namespace minihost::cli {

namespace {

const char* const validate_usage =
    "usage: minihost validate [MODULE] [--class NAME] [--watchdog SECONDS]\n"
    "  Loads a module file and puts one of its classes through what a host does\n"
    "  over a long session, at the edges: repeated loads, many instances, odd\n"
    "  channel counts and vector sizes (1, 3, 4097), NaN, infinite, denormal and\n"
    "  huge samples, hostile attribute values and sizes, frees with clocks\n"
    "  pending, perform, ticks and paint on real threads, each host allocation\n"
    "  failing in turn, and the time perform takes against the real-time\n"
    "  budget. Prints a table of the checks; exit status 0 when all passed, 1\n"
    "  when one failed, 2 for bad arguments.\n"
    "  MODULE            the module file (default: the one the build makes)\n"
    "  --class NAME      the class to check (default: zell.meter~)\n"
    "  --watchdog SECONDS  a check running longer has hung (default: 20)\n";

// Shared by the heading, the normal rows and the crash row, so that the result column lines up in
// all three.
constexpr int name_width = 22;

// Held while writing to std::cout, because a row and the report of a hang can come from different
// threads.
std::mutex print_mutex;

void print_row(const CheckRow& row) {
    std::lock_guard lock(print_mutex);
    std::string name = row.name;
    // Pads a short name and cuts one longer than 22 characters, so a long name loses its end.
    name.resize(name_width, ' ');
    std::cout << name << (row.passed ? "pass    " : "FAIL    ") << row.detail << '\n' << std::flush;
}

std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

// The check under way, for the row of a check that crashes.
std::atomic<const char*> current_check{"load"};

// A module that crashes the process still gets its row: the check it was
// in is written as failed, then the process ends with status 1.
// The heap may be what the module broke, so the row is formatted on the
// stack and written straight to the descriptor (every row before it has
// been flushed).
extern "C" void on_crash(int signal_number) {
    char line[160];
    // The two `name_width` arguments are the minimum width and the precision of the string: it is
    // padded and cut to 22 characters, as print_row does without the heap.
    const int length =
        std::snprintf(line, sizeof line, "%-*.*sFAIL    crashed (signal %d)\n\n1 failed at least\n",
                      name_width, name_width, current_check.load(), signal_number);
    if (length > 0) {
        // snprintf returns the length the full text would have had, so the size is capped at 159,
        // the characters that fit before the terminator.
        const auto size = static_cast<unsigned>(
            length < static_cast<int>(sizeof line) ? length : static_cast<int>(sizeof line) - 1);
#if defined(_WIN32)
        (void)!_write(1, line, size);
#else
        (void)!write(1, line, size);
#endif
    }
    // Ends without running exit handlers or static destructors, which could touch what the module
    // broke.
    std::_Exit(1);
}

int usage_error(const std::string& message) {
    std::cerr << "minihost validate: " << message << '\n' << validate_usage;
    return 2;
}

}  // namespace

int validate_main(int argc, char** argv) {
    ValidateTarget target;
    target.class_name = meter_class_name;
    double watchdog_seconds = 20;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "-h") {
            std::cout << validate_usage;
            return 0;
        }
        if (word == "--class" || word == "--watchdog") {
            if (i + 1 >= argc) {
                return usage_error(word + " needs a value");
            }
            // Takes the next word as it is, even one that starts with a dash; if an option is
            // repeated, the last value stays.
            const std::string value = argv[++i];
            if (word == "--class") {
                target.class_name = value;
                continue;
            }
            char* end = nullptr;
            watchdog_seconds = std::strtod(value.c_str(), &end);
            // Refuses text with no number ("abc"), text after the number ("20s"), and 0 or less.
            // Written as !(x > 0) so that NaN, which fails every comparison, is refused too.
            if (end == value.c_str() || *end != '\0' || !(watchdog_seconds > 0)) {
                return usage_error("--watchdog takes a number of seconds above 0");
            }
            continue;
        }
        // A lone "-" is not an option and counts as a module path.
        if (word.size() > 1 && word[0] == '-') {
            return usage_error("unknown option " + word);
        }
        positional.push_back(word);
    }
    if (positional.size() > 1) {
        return usage_error("one module file at most");
    }
    target.module_path = positional.empty() ? default_module_path() : positional[0];

    std::cout << "validating " << target.class_name << " in " << target.module_path << "\n\n";
    std::string heading = "check";
    heading.resize(name_width, ' ');
    std::cout << heading << "result  detail\n";
    // Read by the watchdog too.
    std::atomic<int> passed{0}, failed{0};
    for (const int signal_number : {SIGSEGV, SIGFPE, SIGILL, SIGABRT}) {
        std::signal(signal_number, &on_crash);
    }
    // The checks send hostile values on purpose, and the host refuses many
    // of them: counted here rather than written line by line.
    std::atomic<int64_t> refusals{0};
    set_refusals_on_stderr(false);
    // The sink holds a reference to the local `refusals`, so it must be replaced before this
    // function returns. Problems of other kinds are not counted here.
    set_problem_sink([&refusals](const HostProblem& problem) {
        if (problem.kind == HostProblem::Kind::refused) {
            refusals.fetch_add(1, std::memory_order_relaxed);
        }
    });
    // `starting` stores the pointer and not the text, so a check's name must stay alive while it
    // is the current one.
    run_validate_checks(
        target, watchdog_seconds, [](const char* check) { current_check.store(check); },
        [&](const CheckRow& row) {
            print_row(row);
            (row.passed ? passed : failed).fetch_add(1);
        },
        [&](const std::string& check) {
            // print_row takes and releases `print_mutex` itself, so the lock below may only be
            // taken after it returns; the mutex is not recursive. The hung check never reaches
            // `report`, which is why the total below adds 1 to `failed`.
            print_row({check, false,
                       "did not finish within " + seconds_text(watchdog_seconds) + " s (a hang)"});
            std::lock_guard lock(print_mutex);
            std::cout << '\n'
                      << passed.load() << " passed, " << (failed.load() + 1) << " failed\n"
                      << std::flush;
            // The hung call cannot be taken back from the module.
            std::_Exit(1);
        });
    set_problem_sink({});
    set_refusals_on_stderr(true);
    std::cout << "\nthe host refused " << refusals.load() << " calls of the module along the way\n";
    std::cout << '\n' << passed.load() << " passed, " << failed.load() << " failed\n";
    return failed.load() == 0 ? 0 : 1;
}

}  // namespace minihost::cli
