/*
 * Turns plain numbers into the host's atom lists and back, keeping order and count, so an empty
 * list gives an empty result.
 */
#include "support/atoms.hpp"

namespace test_support {

minihost::Atoms floats(std::initializer_list<double> values) {
    minihost::Atoms atoms;
    for (double v : values) {
        atoms.push_back(minihost::float_atom(v));
    }
    return atoms;
}

minihost::Atoms longs(std::initializer_list<int64_t> values) {
    minihost::Atoms atoms;
    for (int64_t v : values) {
        atoms.push_back(minihost::long_atom(v));
    }
    return atoms;
}

std::vector<double> numbers(const minihost::Atoms& atoms) {
    std::vector<double> values;
    for (const pvk_atom& a : atoms) {
        // The atom's type is not checked here; each is read as a float.
        values.push_back(atom_getfloat(&a));
    }
    return values;
}

}  // namespace test_support
