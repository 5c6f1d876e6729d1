// Atoms: the host's typed values.
#include <cmath>
#include <cstdint>
#include <limits>

#include "minihost/minihost.hpp"

extern "C" {

// Takes an atom of any type: a null pointer, a symbol or any other kind that is not a number reads
// as 0, so callers such as property_on need no type check first.
int64_t atom_getlong(const pvk_atom* a) {
    if (a == nullptr) {
        return 0;
    }
    if (a->type == PVK_ARG_LONG) {
        return a->value.l;
    }
    if (a->type != PVK_ARG_FLOAT) {
        return 0;
    }
    const double f = a->value.f;
    // Truncation toward zero; values the integer cannot hold saturate.
    if (std::isnan(f)) {
        return 0;
    }
    constexpr double limit = 9223372036854775808.0;  // 2^63
    // The maximum itself, 2^63 - 1, has no exact double, so the test is against 2^63; casting that
    // value or more would be undefined behaviour.
    if (f >= limit) {
        return std::numeric_limits<int64_t>::max();
    }
    // Strictly less, because -2^63 is a valid int64_t and converts exactly below.
    if (f < -limit) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(f);
}

double atom_getfloat(const pvk_atom* a) {
    if (a == nullptr) {
        return 0;
    }
    if (a->type == PVK_ARG_FLOAT) {
        return a->value.f;
    }
    if (a->type == PVK_ARG_LONG) {
        return static_cast<double>(a->value.l);
    }
    return 0;
}

}  // extern "C"

namespace minihost {

pvk_atom long_atom(int64_t value) {
    pvk_atom a{};
    a.type = PVK_ARG_LONG;
    a.value.l = value;
    return a;
}

pvk_atom float_atom(double value) {
    pvk_atom a{};
    a.type = PVK_ARG_FLOAT;
    a.value.f = value;
    return a;
}

pvk_atom symbol_atom(const std::string& text) {
    pvk_atom a{};
    a.type = PVK_ARG_SYMBOL;
    // c_str() ends at the first NUL, so text after one is dropped.
    a.value.s = gensym(text.c_str());
    return a;
}

}  // namespace minihost
