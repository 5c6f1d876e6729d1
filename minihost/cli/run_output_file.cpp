#include "run_output_file.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "run_config.hpp"

namespace minihost::cli {

namespace {

std::string temporary_name(const std::string& target) {
    static std::mt19937_64 generator{std::random_device{}()};
    const std::filesystem::path path(target);
    const std::string hidden =
        "." + path.filename().string() + ".tmp" + std::to_string(generator() % 1000000000ULL);
    return (path.parent_path() / hidden).string();
}

}  // namespace

OutputFile::OutputFile(std::string target) : target_(std::move(target)) {
    std::error_code ec;
    if (std::filesystem::is_directory(target_, ec)) {
        throw RunError("cannot write '" + target_ + "': it is a folder");
    }
    for (int attempt = 0; attempt < 8 && stream_ == nullptr; ++attempt) {
        temporary_ = temporary_name(target_);
        if (std::filesystem::exists(temporary_, ec)) continue;
        stream_ = std::fopen(temporary_.c_str(), "wb");
        if (stream_ == nullptr) {
            throw RunError("cannot write '" + target_ + "': " + std::strerror(errno));
        }
    }
    if (stream_ == nullptr)
        throw RunError("cannot write '" + target_ + "': no temporary name free");
}

OutputFile::~OutputFile() {
    if (committed_) return;
    if (stream_ != nullptr) std::fclose(stream_);
    std::error_code ec;
    std::filesystem::remove(temporary_, ec);
}

void OutputFile::commit() {
    const bool flushed = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
    const int saved_errno = errno;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!flushed || !closed) {
        throw RunError("cannot write '" + target_ +
                       "': " + std::strerror(flushed ? errno : saved_errno));
    }
    std::error_code ec;
    std::filesystem::rename(temporary_, target_, ec);
    if (ec) throw RunError("cannot write '" + target_ + "': " + ec.message());
    committed_ = true;
}

}  // namespace minihost::cli
