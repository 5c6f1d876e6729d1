// Box dictionaries: what the host passes a creation routine, found among its
// arguments by object_dictionaryarg.
#pragma once

#include <string_view>

#include "minihost/minihost.hpp"

struct pvk_dictionary {
    pvk_object header{};
    minihost::Dictionary entries;
};

namespace minihost::detail {

// A dictionary the host knows as live until free_dictionary.
pvk_dictionary* make_dictionary(Dictionary entries);
void free_dictionary(pvk_dictionary* d);
// The live dictionary whose header `object` is, or null.
pvk_dictionary* live_dictionary(const void* object);
// The atoms under a key, or null.
const Atoms* dictionary_find(const pvk_dictionary& d, std::string_view key);
// The creation argument that carries a dictionary.
pvk_atom dictionary_atom(pvk_dictionary* d);

}  // namespace minihost::detail
