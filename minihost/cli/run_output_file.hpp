// An output file that appears whole or not at all: written to a temporary
// file beside the target and renamed over it at the end, so that a failed
// run leaves no partial file behind.
#pragma once

#include <cstdio>
#include <string>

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
    std::string temporary_;
    std::FILE* stream_ = nullptr;
    bool committed_ = false;
};

}  // namespace minihost::cli
