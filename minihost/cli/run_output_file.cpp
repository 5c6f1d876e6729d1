/*
 * Writes output files so that a failed or interrupted run leaves the old target in place.
 * OutputFile writes to a hidden temporary beside the target, commit() renames it over the target,
 * and the destructor removes it if commit() was not reached. The temporaries are also listed in a
 * static table, from which the signal handler deletes them when the process is stopped. Targets
 * that are devices or pipes skip all this and are written directly. check_distinct_files compares
 * the names of a run's inputs and outputs and throws if an output would share a file.
 */
#include "run_output_file.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "run_config.hpp"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace minihost::cli {

namespace {

namespace fs = std::filesystem;

// Temporaries a signal must remove, in storage a handler may read: fixed
// arrays, each slot marked in use only once its path is complete.
constexpr int most_temporaries = 8;
// Counts the closing zero, so the longest path that fits has 4095 characters.
constexpr size_t longest_path = 4096;
char temporary_paths[most_temporaries][longest_path];
volatile std::sig_atomic_t temporary_used[most_temporaries];

// Answers the slot taken, or -1 when the path is too long or all eight slots are in use. The
// output can still be written then, but a signal would leave its temporary behind.
int register_temporary(const std::string& path) {
    if (path.size() >= longest_path) {
        return -1;
    }
    for (int i = 0; i < most_temporaries; ++i) {
        if (temporary_used[i] == 0) {
            std::memcpy(temporary_paths[i], path.c_str(), path.size() + 1);
            // The path is whole before the handler can see the slot in use.
            std::atomic_signal_fence(std::memory_order_seq_cst);
            temporary_used[i] = 1;
            return i;
        }
    }
    return -1;
}

void unregister_temporary(int slot) {
    if (slot >= 0) {
        temporary_used[slot] = 0;
    }
}

// Runs inside a signal handler, so it keeps to plain calls on static storage and leaves by _Exit,
// which runs no destructors or exit handlers. SIGINT (2) gives status 130 and SIGTERM (15) gives
// 143.
extern "C" void remove_temporaries_and_exit(int signal_number) {
    for (int i = 0; i < most_temporaries; ++i) {
        if (temporary_used[i] != 0) {
#if defined(_WIN32)
            std::remove(temporary_paths[i]);
#else
            unlink(temporary_paths[i]);
#endif
        }
    }
    _Exit(128 + signal_number);
}

// Stays in the target's own folder, because a rename cannot cross file systems: out/rep.csv may
// become out/.rep.csv.tmp42.
std::string temporary_name(const std::string& target) {
    static std::mt19937_64 generator{std::random_device{}()};
    const fs::path path(target);
    const std::string hidden =
        "." + path.filename().string() + ".tmp" + std::to_string(generator() % 1000000000ULL);
    return (path.parent_path() / hidden).string();
}

// The path as the file system names it: absolute, with symbolic links and
// dots resolved as far as the path exists.
std::string normalised(const std::string& path) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) {
        resolved = fs::absolute(path, ec).lexically_normal();
    }
    return resolved.string();
}

}  // namespace

void remove_temporaries_on_signals() {
    std::signal(SIGINT, remove_temporaries_and_exit);
    std::signal(SIGTERM, remove_temporaries_and_exit);
}

void check_distinct_files(const std::vector<std::pair<std::string, std::string>>& inputs,
                          const std::vector<std::pair<std::string, std::string>>& outputs) {
    struct Named {
        std::string what, path, normal;
        bool exists = false;
        uint64_t device = 0, inode = 0;
        bool output;
    };
    std::vector<Named> files;
    const auto add = [&](const std::pair<std::string, std::string>& entry, bool output) {
        // Unset options and standard streams name no file to compare.
        if (entry.second.empty() || entry.second == "-") {
            return;
        }
        Named named{entry.first, entry.second, normalised(entry.second), false, 0, 0, output};
#if !defined(_WIN32)
        struct stat status {};
        // stat follows links, and device and inode together identify a file, so two hard links
        // with different paths are caught. A file that does not exist yet has only its normalised
        // path to go by.
        if (::stat(entry.second.c_str(), &status) == 0) {
            named.exists = true;
            named.device = static_cast<uint64_t>(status.st_dev);
            named.inode = static_cast<uint64_t>(status.st_ino);
        }
#endif
        files.push_back(named);
    };
    for (const auto& entry : inputs) {
        add(entry, false);
    }
    for (const auto& entry : outputs) {
        add(entry, true);
    }
    for (size_t i = 0; i < files.size(); ++i) {
        for (size_t j = i + 1; j < files.size(); ++j) {
            const Named& a = files[i];
            const Named& b = files[j];
            // Two inputs may be the same file, since reading it twice does no harm.
            if (!a.output && !b.output) {
                continue;
            }
#if !defined(_WIN32)
            // /dev/null and other devices may take any number of outputs.
            struct stat status {};
            if (::stat(a.path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && a.output &&
                b.output) {
                continue;
            }
#endif
            const bool same =
                (a.exists && b.exists && a.device == b.device && a.inode == b.inode) ||
                a.normal == b.normal;
            if (same) {
                throw RunError(b.what + " '" + b.path + "' is the same file as " + a.what + " '" +
                               a.path + "'");
            }
        }
    }
}

// The destructor does not run for a constructor that throws, so each failure here has to undo its
// own registration. It also means that a name found taken on the last attempt is not deleted.
OutputFile::OutputFile(std::string target) : target_(std::move(target)) {
    std::error_code ec;
    if (fs::is_directory(target_, ec)) {
        throw RunError("cannot write '" + target_ + "': it is a folder");
    }
    // A link is followed: the file it names is the one replaced.
    std::string real = target_;
    // Renaming onto the link itself would replace the link and leave the file it points to
    // unchanged.
    if (fs::is_symlink(fs::symlink_status(target_, ec))) {
        real = fs::weakly_canonical(target_, ec).string();
        if (ec) {
            throw RunError("cannot write '" + target_ + "': " + ec.message());
        }
    }
    const fs::file_status status = fs::status(real, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        if (fs::is_block_file(status) || fs::is_socket(status)) {
            throw RunError("cannot write '" + target_ + "': it is not a file");
        }
        // A terminal, /dev/null or a FIFO takes the bytes as they come.
        stream_ = std::fopen(real.c_str(), "wb");
        if (stream_ == nullptr) {
            throw RunError("cannot write '" + target_ + "': " + std::strerror(errno));
        }
        // With temporary_ left empty, commit() and the destructor know there is nothing to rename
        // or remove.
        return;
    }
    target_ = real;
    for (int attempt = 0; attempt < 8 && stream_ == nullptr; ++attempt) {
        temporary_ = temporary_name(target_);
        // Opening with "wb" would empty a file that already has this name, so another is drawn.
        if (fs::exists(temporary_, ec)) {
            continue;
        }
        // Known to the signal handler before it exists: a signal between
        // its creation and its registration would leave it behind.
        slot_ = register_temporary(temporary_);
        stream_ = std::fopen(temporary_.c_str(), "wb");
        if (stream_ == nullptr) {
            // Saved before anything else can change errno.
            const int cause = errno;
            unregister_temporary(slot_);
            throw RunError("cannot write '" + target_ + "': " + std::strerror(cause));
        }
    }
    if (stream_ == nullptr) {
        throw RunError("cannot write '" + target_ + "': no temporary name free");
    }
}

OutputFile::~OutputFile() {
    if (committed_) {
        return;
    }
    if (stream_ != nullptr) {
        std::fclose(stream_);
    }
    if (!temporary_.empty()) {
        std::error_code ec;
        // Removed before the slot is freed, so a signal in between still finds the path; deleting
        // it twice does nothing.
        fs::remove(temporary_, ec);
        unregister_temporary(slot_);
    }
}

// Must be called once all output is written; without it the temporary is discarded. Flushing and
// closing are both checked because buffered bytes may fail only then, on a full disk for instance.
void OutputFile::commit() {
    const bool flushed = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
    const int saved_errno = errno;
    const bool closed = std::fclose(stream_) == 0;
    // The stream is gone even if fclose failed, and the destructor must not close it again.
    stream_ = nullptr;
    if (!flushed || !closed) {
        throw RunError("cannot write '" + target_ +
                       "': " + std::strerror(flushed ? errno : saved_errno));
    }
    if (!temporary_.empty()) {
        std::error_code ec;
        fs::rename(temporary_, target_, ec);
        // On failure the slot and temporary_ are kept, which leaves the clean-up to the
        // destructor.
        if (ec) {
            throw RunError("cannot write '" + target_ + "': " + ec.message());
        }
        unregister_temporary(slot_);
    }
    committed_ = true;
}

}  // namespace minihost::cli
