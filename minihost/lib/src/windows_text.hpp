// Text for the Windows wide-character calls: the host's paths and names are
// UTF-8, the system's file calls take UTF-16.
#pragma once

#if defined(_WIN32)

#include <windows.h>

#include <string>

namespace minihost::detail {

// Empty when the system cannot convert the text.
inline std::wstring wide(const std::string& text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (n <= 0) {
        return {};
    }
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), n);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

}  // namespace minihost::detail

#endif
