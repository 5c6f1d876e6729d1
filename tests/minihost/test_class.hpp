// Classes made in the test process the way a module makes them, registered
// in "box" so that find_class and boxes reach them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "minihost/minihost.hpp"

namespace minihost_test {

// The record of every test class.
struct TestRecord {
    pvk_signal_box box;
    uint8_t flag;
    int32_t count;
    double range[2];
    pvk_rgba color;
    double spare[4];
};

#define TEST_FIELD(name) static_cast<int64_t>(offsetof(::minihost_test::TestRecord, name))

// A new box class of that name (unregistered) whose creation routine builds a
// TestRecord box from the saved dictionary.
pvk_class* new_test_class(const std::string& name);
// Registers the class in "box" and answers what find_class sees.
minihost::ClassInfo register_and_describe(pvk_class* c, const std::string& name);

// Adds an attribute at that offset of the record (an array when `size` is
// above 1); fails the test when the class refuses it.
pvk_object* add_attribute(pvk_class* c, const char* name, const char* type, int64_t offset,
                          int64_t size = 1);
// Sends a message through the host's dispatcher, as a module does to its
// attribute objects.
void* send(void* x, const char* message, void* p1 = nullptr, void* p2 = nullptr);

const minihost::AttributeInfo* attribute_info(const minihost::ClassInfo& info,
                                              const std::string& name);
// The latest value of a property, or null when it was never set.
const minihost::Atoms* property_value(const minihost::AttributeInfo& attr, const std::string& name);
// Atoms as "l:20 f:-70 s:Color", for comparisons that print well.
std::string atoms_text(const minihost::Atoms& atoms);

}  // namespace minihost_test
