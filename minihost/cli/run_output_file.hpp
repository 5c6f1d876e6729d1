// An output file that appears whole or not at all: written to a temporary
// file beside the target and renamed over it at the end, so that a failed
// run leaves no partial file behind. A target that is not a regular file
// (a terminal, /dev/null, a FIFO) is written in place instead, never
// replaced; a symbolic link is followed, and the file it names replaced.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace minihost::cli {

class OutputFile {
public:
    // Creates the temporary file at once, so an unwritable path fails before
    // any work is done. Throws RunError naming the path.
    explicit OutputFile(std::string target);
    // Removes the temporary file unless commit() succeeded.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::FILE* stream() { return stream_; }
    // Closes and renames onto the target. Throws RunError when that fails.
    void commit();

private:
    std::string target_;
    std::string temporary_;  // empty when written in place
    std::FILE* stream_ = nullptr;
    bool committed_ = false;
    int slot_ = -1;  // in the table of temporaries removed on a signal
};

// Refuses outputs that name an input, or one another: the same file by
// device and inode when it exists, or by its normalised path. Each entry
// is (what, path), e.g. ("--report", "levels.csv"); "-" is skipped.
void check_distinct_files(const std::vector<std::pair<std::string, std::string>>& inputs,
                          const std::vector<std::pair<std::string, std::string>>& outputs);

// SIGINT and SIGTERM remove the temporaries still open and end the
// process with status 130 or 143.
void remove_temporaries_on_signals();

}  // namespace minihost::cli
