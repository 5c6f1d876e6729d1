/*
 * Sorts the words in one pass from left to right, each into the first kind it fits: the command's
 * own switches, help, the module path, then positional words. The first word that fits nowhere
 * ends the pass, and what was read before it stays in `arguments`.
 */
#include "command_arguments.hpp"

namespace minihost::cli {

bool parse_command_arguments(int argc, char** argv, size_t max_positional,
                             CommandArguments& arguments, std::string& error,
                             std::initializer_list<const char*> switches) {
    const std::string module_prefix = "--module=";
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        bool known_switch = false;
        for (const char* name : switches) {
            known_switch = known_switch || word == name;
        }
        if (known_switch) {
            arguments.switches.insert(word);
        } else if (word == "--help" || word == "-h") {
            arguments.help = true;
        } else if (word == "--module") {
            if (i + 1 >= argc) {
                error = "--module needs a path";
                return false;
            }
            // The next word is taken whatever it looks like: `--module --help` names a module
            // "--help". A later path replaces an earlier one.
            arguments.module_path = argv[++i];
        } else if (word.rfind(module_prefix, 0) == 0) {
            arguments.module_path = word.substr(module_prefix.size());
        } else if (word.size() > 1 && word[0] == '-') {
            // A lone "-" never gets here, as its size is 1: it counts as a positional word.
            error = "unknown option " + word;
            return false;
        } else if (arguments.positional.size() < max_positional) {
            arguments.positional.push_back(word);
        } else {
            error = "unexpected argument " + word;
            return false;
        }
    }
    return true;
}

}  // namespace minihost::cli
