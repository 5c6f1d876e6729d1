// minihost::Box: creation from a saved dictionary, attributes as the
// inspector sets them, messages at the inlet, and freeing.
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "box_state.hpp"
#include "dictionary.hpp"
#include "events.hpp"
#include "instance_attributes.hpp"

namespace minihost {
namespace {

using Creator = void* (*)(pvk_symbol*, int16_t, pvk_atom*);
using Destructor = void (*)(void*);
using NoArgument = void (*)(void*);
using LongArgument = void (*)(void*, int64_t);
using FloatArgument = void (*)(void*, double);
using SymbolArgument = void (*)(void*, pvk_symbol*);
using ListArgument = void (*)(void*, pvk_symbol*, int16_t, pvk_atom*);

// A linear scan that compares text. A key counts as present whatever its value, even an empty atom
// list.
bool names(const Dictionary& d, std::string_view key) {
    return std::any_of(d.begin(), d.end(), [&](const auto& entry) { return entry.first == key; });
}

// What the host fills in for a new or loaded box: the class defaults of every
// attribute the saved dictionary does not name. An alias is the attribute it
// names, which gets its own default.
Dictionary with_class_defaults(const detail::ClassRecord& c, const Dictionary& saved) {
    // The saved entries keep their order and values, and defaults are only appended behind them.
    Dictionary filled = saved;
    for (const detail::Attribute* attr : c.attributes) {
        if (attr == nullptr || attr->name == nullptr ||
            detail::find_property(*attr, "alias") != nullptr || names(saved, attr->name->name)) {
            // The test looks at the saved dictionary, so a value the user saved is never shadowed
            // by a class default.
            continue;
        }
        // "default" wins over "defaultname". An attribute with neither stays out of the
        // dictionary, and the creation routine has to cope without it.
        const Atoms* value = detail::find_property(*attr, "default");
        if (value == nullptr) {
            value = detail::find_property(*attr, "defaultname");
        }
        if (value != nullptr) {
            filled.emplace_back(attr->name->name, *value);
        }
    }
    // This looks at the filled dictionary, so a saved rectangle and one the loop has just appended
    // both count. A box class with neither still gets a rectangle here.
    if (c.box && !names(filled, "patching_rect")) {
        filled.emplace_back("patching_rect", detail::rect_atoms(detail::default_patching_rect(c)));
    }
    return filled;
}

// The event carries its kind and nothing else, so a listener cannot tell from it which box or
// attribute changed.
void emit_attribute_repaint() {
    Event e{};
    e.kind = Event::Kind::redraw_attribute;
    detail::emit(e);
}

}  // namespace

Box::Box(std::unique_ptr<BoxState> state) : state_(std::move(state)) {}

// Each failure returns null with the reason in error, which stays untouched on success. The
// defaults flag matters only with a saved dictionary: a null one gives the creation routine no
// arguments at all, while an empty one is still turned into a dictionary.
std::unique_ptr<Box> Box::create(const std::string& class_name, const Dictionary* saved,
                                 bool defaults, std::string& error) {
    detail::ClassRecord* cls = detail::registered_class("box", class_name);
    if (cls == nullptr) {
        error = "no box class named " + class_name;
        return nullptr;
    }
    if (cls->creator == nullptr) {
        error = class_name + " has no creation routine";
        return nullptr;
    }
    pvk_dictionary* d = nullptr;
    if (saved != nullptr) {
        d = detail::make_dictionary(defaults ? with_class_defaults(*cls, *saved) : *saved);
    }
    pvk_atom argv[1] = {};
    int16_t argc = 0;
    if (d != nullptr) {
        argv[argc++] = detail::dictionary_atom(d);
    }
    // The class stores its routine as a plain pvk_method, so the cast here must match the
    // signature the module's creation routine has. That routine is expected to call object_alloc
    // and then jbox_new before it returns the record.
    void* record = reinterpret_cast<Creator>(cls->creator)(gensym(class_name.c_str()), argc,
                                                           argc > 0 ? argv : nullptr);
    // The dictionary is freed before the result is looked at, so the failure returns below need no
    // cleanup for it. The creation routine has it only for the length of its call.
    detail::free_dictionary(d);

    if (record == nullptr) {
        error = class_name + " made no instance";
        return nullptr;
    }
    // A record is found here only once jbox_new has turned its table entry from an instance into a
    // box. One that was merely allocated gives null and is released.
    detail::HostBox* box = detail::box_of(record);
    if (box == nullptr) {
        detail::release_record(record);
        error = class_name + " made an instance without a box";
        return nullptr;
    }
    auto state = std::make_unique<BoxState>();
    // The class comes from the box and not from the lookup above, because the record belongs to
    // whichever class was handed to object_alloc.
    state->cls = box->cls;
    state->record = record;
    state->box = box;
    return std::unique_ptr<Box>(new Box(std::move(state)));
}

Box::~Box() {
    void* record = state_->record;
    // The module may have released the record already, for example through jbox_free. The box
    // state went with it then, so this test has to come before any use of state_->box.
    if (!detail::record_info(record)) {
        return;
    }
    {
        // Taking the lock waits for a perform call in progress. It is let go before the free
        // routine runs, since release_record locks the same mutex and then destroys the box that
        // contains it.
        std::lock_guard lock(state_->box->audio);
        state_->box->audio_on.store(false);
    }
    // The free routine may call jbox_free itself. The release_record below then finds no entry and
    // does nothing, so the record is not freed twice.
    if (state_->cls->destructor != nullptr) {
        reinterpret_cast<Destructor>(state_->cls->destructor)(record);
    }
    // A free routine that left its record or clocks behind: the host ends
    // them itself, so no tick of this box runs afterwards.
    detail::release_record(record);
}

bool Box::set_attr(const std::string& name, const Atoms& value, std::string& error) {
    detail::Attribute* attr = detail::instance_attribute(*state_->cls, gensym(name.c_str()));
    if (attr == nullptr) {
        error = "no attribute named " + name;
        return false;
    }
    if (detail::attribute_set(state_->record, *attr, value) != PVK_ERR_NONE) {
        error = "attribute " + name + " refused the value";
        return false;
    }
    // Reached only after the value was accepted; a refused value asks for no repaint.
    if (detail::property_on(*attr, "paint")) {
        emit_attribute_repaint();
    }
    return true;
}

bool Box::get_attr(const std::string& name, Atoms& value, std::string& error) {
    detail::Attribute* attr = detail::instance_attribute(*state_->cls, gensym(name.c_str()));
    if (attr == nullptr) {
        error = "no attribute named " + name;
        return false;
    }
    if (detail::attribute_get(state_->record, *attr, value) != PVK_ERR_NONE) {
        error = "attribute " + name + " could not be read";
        return false;
    }
    return true;
}

bool Box::attr_disabled(const std::string& name) const {
    // The set holds symbol pointers, so the name has to go through gensym first. It is not checked
    // against the class: an unknown name simply reads as not disabled.
    const pvk_symbol* s = gensym(name.c_str());
    std::lock_guard lock(state_->box->state);
    return state_->box->disabled.count(s) != 0;
}

// True means that a routine was called, not that the module did anything with the message. The
// types the method was registered with decide the signature it is called by, and arguments beyond
// those are dropped without an error.
bool Box::send(const std::string& name, const Atoms& args, std::string& error) {
    // Messages at the left inlet go to whatever the box names as its
    // receiver there.
    auto* header = static_cast<pvk_signal_box*>(state_->record);
    // The module can write this field of the header, so the pointer counts only if the object
    // table knows it. The receiver may be another record than the box, which is why the method is
    // looked up in the class of the receiver.
    void* receiver = header->first_inlet;
    std::optional<detail::RecordInfo> info = detail::record_info(receiver);
    if (!info) {
        error = "the box takes no messages at its inlet";
        return false;
    }
    pvk_symbol* s = gensym(name.c_str());
    const detail::Method* method = detail::find_method(*info->cls, s);
    if (method == nullptr || method->routine == nullptr) {
        error = "no method for message " + name;
        return false;
    }
    const pvk_atom* first = args.empty() ? nullptr : &args.front();
    const std::vector<int64_t>& types = method->types;
    if (types.empty()) {
        reinterpret_cast<NoArgument>(method->routine)(receiver);
        return true;
    }
    // Only single-type methods are called from here. One registered with two or more types falls
    // through to the error at the end.
    if (types.size() == 1) {
        switch (types.front()) {
            case PVK_ARG_LONG:
                reinterpret_cast<LongArgument>(method->routine)(receiver, atom_getlong(first));
                return true;
            case PVK_ARG_FLOAT:
                reinterpret_cast<FloatArgument>(method->routine)(receiver, atom_getfloat(first));
                return true;
            case PVK_ARG_SYMBOL: {
                // A missing argument, an atom of another type and a null symbol all become the
                // symbol of an empty name, so the routine need not test for null.
                pvk_symbol* arg =
                    first != nullptr && first->type == PVK_ARG_SYMBOL && first->value.s != nullptr
                        ? first->value.s
                        : gensym("");
                reinterpret_cast<SymbolArgument>(method->routine)(receiver, arg);
                return true;
            }
            case PVK_ARG_LIST: {
                // The routine takes non-const atoms and may change them, so it works on a copy and
                // the caller's list stays as it was.
                Atoms copy = args;
                // The count is 16 bits wide. A list of 40000 atoms is passed as 32767; without the
                // cap the cast would make it -25536.
                const auto count = static_cast<int16_t>(std::min<size_t>(copy.size(), INT16_MAX));
                reinterpret_cast<ListArgument>(method->routine)(
                    receiver, s, count, copy.empty() ? nullptr : copy.data());
                return true;
            }
            default:
                break;
        }
    }
    error = "message " + name + " is not one the inlet takes";
    return false;
}

// The record still belongs to this Box, and the pointer is dead once the record is released.
void* Box::instance() const { return state_->record; }

}  // namespace minihost
