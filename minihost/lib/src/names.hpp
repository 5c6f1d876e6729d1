// Names the host takes from modules: text that is not empty.
#pragma once

#include <string_view>

#include "pavok.h"

namespace minihost::detail {

inline bool has_text(const char* text) { return text != nullptr && text[0] != '\0'; }

// A symbol's name; empty for no symbol.
inline std::string_view name_of(const pvk_symbol* s) {
    return s != nullptr && s->name != nullptr ? s->name : "";
}

// A symbol with a non-empty name.
inline bool has_name(const pvk_symbol* s) { return !name_of(s).empty(); }

}  // namespace minihost::detail
