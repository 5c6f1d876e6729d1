/*
 * Runs the command as a chain of checks, each of which ends it with one message on standard error
 * and exit code 2: arguments, file, module, class, resource. The module must load and register the
 * class even when only the resource is wanted. Standard output then gets either the raw resource
 * or the readable text, and the exit code is 0.
 */
#include "inspect_main.hpp"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "command_arguments.hpp"
#include "command_class.hpp"
#include "inspect_class_text.hpp"
#include "minihost/minihost.hpp"

namespace minihost::cli {

namespace {

const char* const inspect_usage =
    "usage: minihost inspect [--module PATH] [--resource]\n"
    "  Loads the module and shows its class as an inspector would: the\n"
    "  messages, every attribute with its properties, and the module's\n"
    "  metadata resource.\n"
    "  --module PATH  the module file to load (default: the one the build makes)\n"
    "  --resource     write only the metadata resource, byte for byte\n";

int fail(const std::string& message) {
    std::cerr << "minihost inspect: " << message << '\n';
    return 2;
}

// Every refusal names the file it is about.
int fail_for(const std::string& path, const std::string& problem) {
    // A problem that already holds the path is passed on as it is, so the path isn't printed
    // twice.
    if (problem.find(path) != std::string::npos) {
        return fail(problem);
    }
    return fail(path + ": " + problem);
}

// Exactly the resource's bytes: no line-end translation on any platform.
int write_raw(const std::string& bytes) {
#if defined(_WIN32)
    // Text still buffered has to leave before the mode changes; in text mode each "\n" would go
    // out as "\r\n".
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    // fwrite may only fill the buffer, so a full disk or closed pipe can first show at the flush.
    if (std::fflush(stdout) != 0 || written != bytes.size()) {
        return fail("cannot write the resource to standard output");
    }
    return 0;
}

// The resource as text, each line ended the platform's way; how the file ends
// its lines is said in the heading (--resource gives the bytes themselves).
void write_text(const ClassInfo& info, const std::optional<std::string>& resource) {
    std::cout << describe_class(info) << "\nmetadata resource";
    // A resource that could not be read and an empty one both read as "none" here, whereas
    // --resource fails for either.
    if (!resource || resource->empty()) {
        std::cout << ": none\n";
        return;
    }
    const bool crlf = resource->find("\r\n") != std::string::npos;
    std::cout << " (" << resource->size() << " bytes" << (crlf ? ", lines ended by CR LF" : "")
              << "):\n";
    std::string text;
    for (size_t i = 0; i < resource->size(); ++i) {
        const char c = (*resource)[i];
        // Drops a CR only when an LF follows: "a\r\nb" is headed as 4 bytes and printed as "a\nb",
        // while a lone CR stays.
        if (c == '\r' && i + 1 < resource->size() && (*resource)[i + 1] == '\n') {
            continue;
        }
        text += c;
    }
    std::cout << text;
    // `text` has a last character here: the resource isn't empty, and each dropped CR is followed
    // by an LF that is kept.
    if (text.back() != '\n') {
        std::cout << '\n';
    }
}

}  // namespace

int inspect_main(int argc, char** argv) {
    CommandArguments arguments;
    std::string error;
    // With 0 positional words allowed, a bare path is refused; it has to follow --module.
    if (!parse_command_arguments(argc, argv, 0, arguments, error, {"--resource"})) {
        std::cerr << "minihost inspect: " << error << '\n' << inspect_usage;
        return 2;
    }
    // Help is answered only once all the words have parsed, so an unknown option beside --help is
    // still an error.
    if (arguments.help) {
        std::cout << inspect_usage;
        return 0;
    }
    const std::string path =
        arguments.module_path.empty() ? default_module_path() : arguments.module_path;

    // With an error code given, a missing path comes back as a status instead of an exception.
    std::error_code status_error;
    const auto status = std::filesystem::status(path, status_error);
    if (!std::filesystem::exists(status)) {
        return fail_for(path, "no such file");
    }
    if (!std::filesystem::is_regular_file(status)) {
        return fail_for(path, "not a file");
    }

    if (!load_module(path, error)) {
        return fail_for(path, error);
    }
    // The class can be looked up only after the load, which is what registers it.
    const auto info = find_class(meter_class_name);
    if (!info) {
        return fail_for(path, std::string("registers no class ") + meter_class_name);
    }

    const auto resource = read_module_resource(path, error);
    if (arguments.has("--resource")) {
        if (!resource) {
            return fail_for(path, error);
        }
        if (resource->empty()) {
            return fail_for(path, "carries no metadata resource");
        }
        return write_raw(*resource);
    }
    write_text(*info, resource);
    return 0;
}

}  // namespace minihost::cli
