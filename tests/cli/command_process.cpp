/*
 * Starts the command under test as a child process with its three standard streams redirected to
 * files, waits for it to end and reads the files back as strings. The caller's input is written
 * before the start, and the two outputs are read after the wait, when the child has finished
 * writing them. These files lie in one scratch folder named after the process id, where callers
 * can place files of their own.
 */
#include "command_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace zell::test {

namespace {

// Made on first use, removed when the test process ends.
class ScratchFolder {
public:
    ScratchFolder()
        : path_(std::filesystem::temp_directory_path() /
                ("zell-cli-test-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        // The overload with an error code reports a failed removal without throwing, which in a
        // destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

const std::filesystem::path& scratch_folder() {
    static const ScratchFolder folder;
    return folder.path();
}

}  // namespace

std::string scratch_path(const std::string& name) { return (scratch_folder() / name).string(); }

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

CommandResult run_minihost(const std::vector<std::string>& arguments, const std::string& input) {
    // Numbers the runs, so a test that starts the command twice gets run1.* and run2.* and neither
    // overwrites the other.
    static int runs = 0;
    const std::string stem = scratch_path("run" + std::to_string(++runs));
    const std::string in_path = stem + ".in", out_path = stem + ".out", err_path = stem + ".err";
    write_file(in_path, input);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);

    std::vector<std::string> words{MINIHOST_EXE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of words, so words must not change from here until the
    // spawn.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, MINIHOST_EXE, &actions, nullptr, argv.data(), environ);
    // Released before the check, so that the throwing path frees it too.
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error(std::string("cannot start ") + MINIHOST_EXE);

    int status = 0;
    waitpid(pid, &status, 0);
    CommandResult result;
    // The exit code means something after a normal exit only; a child killed by a signal gives -1,
    // which no exit status equals.
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // "a\nb\n" gives a and b, "\n" gives one empty line, and an empty text gives none.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace zell::test
