#include "inspect_main.hpp"

#include <iostream>
#include <string>

#include "command_arguments.hpp"
#include "inspect_class_text.hpp"
#include "minihost/minihost.hpp"
#include "command_class.hpp"

namespace minihost::cli {

const char* const inspect_usage =
    "usage: minihost inspect [--module PATH]\n"
    "  Loads the module and shows its class as an inspector would: the\n"
    "  messages, every attribute with its properties, and the module's\n"
    "  metadata resource.\n"
    "  --module PATH  the module file to load (default: the one the build makes)\n";

namespace {

int fail(const std::string& message) {
    std::cerr << "minihost inspect: " << message << '\n';
    return 2;
}

}  // namespace

int inspect_main(int argc, char** argv) {
    CommandArguments arguments;
    std::string error;
    if (!parse_command_arguments(argc, argv, 0, arguments, error)) {
        std::cerr << "minihost inspect: " << error << '\n' << inspect_usage;
        return 2;
    }
    if (arguments.help) {
        std::cout << inspect_usage;
        return 0;
    }
    const std::string path =
        arguments.module_path.empty() ? default_module_path() : arguments.module_path;

    // The resource is read from the file as it lies, before anything runs.
    const auto resource = read_module_resource(path, error);
    if (!load_module(path, error)) return fail(error);
    const auto info = find_class(meter_class_name);
    if (!info) return fail(path + " registers no class " + meter_class_name);

    std::cout << describe_class(*info) << "\nmetadata resource";
    if (resource && !resource->empty()) {
        std::cout << " (" << resource->size() << " bytes):\n" << *resource;
        if (resource->back() != '\n') std::cout << '\n';
    } else {
        std::cout << ": none\n";
    }
    return 0;
}

}  // namespace minihost::cli
