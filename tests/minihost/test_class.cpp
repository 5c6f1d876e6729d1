/*
 * Builds box classes inside the test process and turns what the host reports about them into forms
 * that tests can compare. All the classes share one creation routine, which finds the class to
 * allocate by looking up the box name in a map that new_test_class fills. A test therefore makes
 * the class first, adds its attributes, registers it, and only then creates boxes of it. The
 * remaining helpers search the described class and print atoms as text.
 */
#include "test_class.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

namespace minihost_test {
namespace {

// A static inside a function is built on first use, so the map is ready even if a class is made
// while other statics are still being initialised.
std::map<std::string, pvk_class*>& classes_by_name() {
    static std::map<std::string, pvk_class*> classes;
    return classes;
}

// Answers null, and so makes no box, when there is no dictionary, when the name is not in the map
// or when allocation fails. The lookup comes before the allocation, so those early exits have
// nothing to release.
void* test_new(pvk_symbol* name, int16_t argc, pvk_atom* argv) {
    pvk_dictionary* d = object_dictionaryarg(argc, argv);
    auto found = classes_by_name().find(name != nullptr ? name->name : "");
    if (d == nullptr || found == classes_by_name().end()) {
        return nullptr;
    }
    auto* x = static_cast<TestRecord*>(object_alloc(found->second));
    if (x == nullptr) {
        return nullptr;
    }
    jbox_new(&x->box, 0, argc, argv);
    x->box.first_inlet = x;
    // The saved values are applied once the box part is set up and before jbox_ready, so the box
    // is announced as ready with its attributes already in place.
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

// The other fields of the record are plain numbers that own nothing, so the box part is all there
// is to release.
void test_free(TestRecord* x) { jbox_free(&x->box); }

}  // namespace

pvk_class* new_test_class(const std::string& name) {
    pvk_class* c = class_new(name.c_str(), reinterpret_cast<pvk_method>(&test_new),
                             reinterpret_cast<pvk_method>(&test_free),
                             static_cast<int64_t>(sizeof(TestRecord)), nullptr,
                             int64_t{PVK_ARG_LIST}, int64_t{PVK_ARG_NONE});
    if (c != nullptr) {
        c->flags |= PVK_CLASS_FLAG_BOX_DICTIONARY;
        jbox_initclass(c, 0);
        // Making a second class of the same name replaces the entry, and later boxes of that name
        // are built from the newer class.
        classes_by_name()[name] = c;
    }
    return c;
}

// A class that cannot be found gives an empty description instead of ending the test, so callers
// see missing attributes rather than an empty optional.
minihost::ClassInfo register_and_describe(pvk_class* c, const std::string& name) {
    EXPECT_EQ(class_register(gensym("box"), c), PVK_ERR_NONE) << name;
    return minihost::find_class(name).value_or(minihost::ClassInfo{});
}

pvk_object* add_attribute(pvk_class* c, const char* name, const char* type, int64_t offset,
                          int64_t size) {
    pvk_object* attr =
        size == 1 ? attr_offset_new(name, gensym(type), 0, nullptr, nullptr, offset)
                  : attr_offset_array_new(name, gensym(type), size, 0, nullptr, nullptr, 0, offset);
    EXPECT_EQ(class_addattr(c, attr), PVK_ERR_NONE) << name;
    return attr;
}

void* send(void* x, const char* message, void* p1, void* p2) {
    return object_method_imp(x, gensym(message), p1, p2, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr);
}

// The pointer leads into the given info and is valid only while that object lives unchanged. Keep
// the description in a variable; do not pass a temporary.
const minihost::AttributeInfo* attribute_info(const minihost::ClassInfo& info,
                                              const std::string& name) {
    for (const minihost::AttributeInfo& a : info.attributes) {
        if (a.name == name) {
            return &a;
        }
    }
    return nullptr;
}

// Runs through to the end instead of stopping at the first match, so with two entries of one name
// the later wins. The pointer leads into attr.
const minihost::Atoms* property_value(const minihost::AttributeInfo& attr,
                                      const std::string& name) {
    const minihost::Atoms* value = nullptr;
    for (const minihost::Property& p : attr.properties) {
        if (p.name == name) {
            value = &p.value;
        }
    }
    return value;
}

std::string atoms_text(const minihost::Atoms& atoms) {
    std::string text;
    for (const pvk_atom& a : atoms) {
        char word[64];
        switch (a.type) {
            case PVK_ARG_LONG:
                std::snprintf(word, sizeof word, "l:%lld", static_cast<long long>(a.value.l));
                break;
            case PVK_ARG_FLOAT:
                std::snprintf(word, sizeof word, "f:%.17g", a.value.f);
                break;
            case PVK_ARG_SYMBOL:
                std::snprintf(word, sizeof word, "s:%s",
                              a.value.s != nullptr ? a.value.s->name : "(null)");
                break;
            default:
                std::snprintf(word, sizeof word, "?%lld", static_cast<long long>(a.type));
                break;
        }
        text += (text.empty() ? "" : " ") + std::string(word);
    }
    return text;
}

}  // namespace minihost_test
