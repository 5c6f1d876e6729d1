// Atom lists built from plain numbers and read back as numbers, for the tests
// that set and read attributes through the host.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "minihost/minihost.hpp"

namespace test_support {

minihost::Atoms floats(std::initializer_list<double> values);
minihost::Atoms longs(std::initializer_list<int64_t> values);
// Every atom read as a float, as the host's getters answer.
std::vector<double> numbers(const minihost::Atoms& atoms);

}  // namespace test_support
