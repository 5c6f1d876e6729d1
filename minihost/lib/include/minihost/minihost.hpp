// minihost: the stand-in host's own C++ interface, for its front ends (the
// minihost command, tests, benchmarks). The module never sees this header; it
// talks to the host through source/host/pavok.h only.
//
// All of it is implemented inside PavokAPI, which keeps the host's whole state
// in one place shared by the module and the program that loads it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "minihost/api.hpp"
#include "minihost/graphics.hpp"
#include "pavok.h"

namespace minihost {

using Atoms = std::vector<pvk_atom>;

MINIHOST_API pvk_atom long_atom(int64_t value);
MINIHOST_API pvk_atom float_atom(double value);
MINIHOST_API pvk_atom symbol_atom(const std::string& text);

// A saved box dictionary: keys in order, each with its atoms.
using Dictionary = std::vector<std::pair<std::string, Atoms>>;

// ------------------------------------------------------------ events

// What a box does that the host sees, in the order the host sees it.
struct Event {
    enum class Kind {
        outlet_int,        // outlet, int_value
        outlet_float,      // outlet, float_value
        redraw_box,        // the module asked for a redraw
        redraw_attribute,  // the host repaints for a "paint" attribute
        touch,             // attribute notification: name
    };
    Kind kind;
    double t = 0;    // scheduler time in ms when it happened
    int outlet = 0;  // 0 is the leftmost outlet
    int64_t int_value = 0;
    double float_value = 0;
    std::string name;
};
using EventSink = std::function<void(const Event&)>;

// Receives every event of every box; empty to drop them.
MINIHOST_API void set_event_sink(EventSink sink);

// ---------------------------------------------------- host problems

// What the host would not do as asked: a module's call it refused (also one
// line on standard error, "minihost: refused CALL: REASON"), or a run of the
// scheduler it cut short.
struct HostProblem {
    enum class Kind {
        refused,    // call: the host operation; reason: why
        scheduler,  // call: "advance"; reason: what kept time from moving
    };
    Kind kind = Kind::refused;
    double t = 0;  // scheduler time in ms when it happened
    std::string call;
    std::string reason;  // one line
};
using ProblemSink = std::function<void(const HostProblem&)>;

// Receives every problem, in order with the events; empty to drop them.
MINIHOST_API void set_problem_sink(ProblemSink sink);
// Whether a refusal is also written to standard error as one line (the
// default); a front end that reports refusals its own way turns it off.
MINIHOST_API void set_refusals_on_stderr(bool on);

// What the host knows a pointer as ("box", "clock", "attribute", ...), or
// null for a pointer it never handed out (or no longer knows).
MINIHOST_API const char* host_object_kind(const void* pointer);

// ------------------------------------------------------ virtual time

// Scheduler time in ms, starting at 0.
MINIHOST_API double now();
// Runs the ticks due up to and including now + ms in due order (ties in
// scheduling order, including ticks scheduled inside the window), each seeing
// now equal to its due time; then now becomes now + ms.
//
// Time must move: when more than `most_ticks_at_one_time` ticks run at one
// due time (a clock rescheduling itself with no delay, or at a now so large
// that now + delay == now), the ticks pending at that time are cancelled, a
// scheduler problem is reported and the rest of the window runs. Answers
// false when that happened.
MINIHOST_API bool advance(double ms);
// Advances to t directly (for run loops that compute time as a product);
// the same rules.
MINIHOST_API bool advance_to(double t);
inline constexpr int most_ticks_at_one_time = 1000;
// Clocks made with clock_new and not yet freed, of every box: a freed box's
// clocks stay quiet, but only its own free gives them back.
MINIHOST_API int64_t host_live_clocks();

// --------------------------------------------------------- allocator

// Counts of host allocator calls (sysmem_newptr and sysmem_resizeptr).
MINIHOST_API int64_t host_allocation_count();
// Blocks the host allocator handed out and that are not yet freed.
MINIHOST_API int64_t host_live_allocations();
// After `successes` more successful allocator calls, every further
// sysmem_newptr / sysmem_resizeptr fails until reset; -1 never fails.
MINIHOST_API void fail_host_allocations_after(int64_t successes);

// ----------------------------------------------------------- modules

// Text of the module's metadata resource as read from the module file.
struct Module {
    std::string path;
    std::string resource;  // empty when the file carries none
    void* handle = nullptr;
};

// Loads a module file (dynamic loading, then ext_main once). On failure
// returns nullopt and sets error to one line naming the problem.
MINIHOST_API std::optional<Module> load_module(const std::string& path, std::string& error);
// Reads the metadata resource of a module file without loading it.
MINIHOST_API std::optional<std::string> read_module_resource(const std::string& path,
                                                             std::string& error);
// The module file the build produces, for a default.
MINIHOST_API std::string default_module_path();

// ------------------------------------------------------ class records

struct Property {
    std::string name;
    Atoms value;
};

struct AttributeInfo {
    std::string name;
    std::string type;  // "char", "long", "float64", "symbol", ...
    int64_t size = 1;
    std::vector<Property> properties;  // in the order they were set
    bool has_setter = false;           // a set accessor other than the host's
    bool has_filter = false;
    double filter_min = 0, filter_max = 0;
    bool filter_usemin = false, filter_usemax = false;
};

struct MessageInfo {
    std::string name;
    std::vector<int64_t> types;  // PVK_ARG_* codes
};

struct ClassInfo {
    std::string name;
    std::string name_space;  // "" until registered
    int64_t flags = 0;
    std::vector<MessageInfo> messages;  // registration order
    // The class's own, in registration order; the rectangles every box has
    // (patching_rect, presentation_rect) are the host's and not listed.
    std::vector<AttributeInfo> attributes;
};

// The class registered under name in "box", or nullopt.
MINIHOST_API std::optional<ClassInfo> find_class(const std::string& name);

// ------------------------------------------------------------- boxes

enum class View { patching, presentation };

class BoxState;

// One box of a class, made and driven the way the host makes and drives it.
class MINIHOST_API Box {
public:
    // Creates a box. `saved` is the box's saved dictionary (null: no
    // dictionary at all is passed). With `defaults` the host first fills in
    // the class defaults ("default", "defaultname", patching_rect) for what
    // `saved` does not name. Returns null with error set when the class is
    // unknown or its creation routine made no instance.
    static std::unique_ptr<Box> create(const std::string& class_name, const Dictionary* saved,
                                       bool defaults, std::string& error);
    ~Box();  // frees the box; no tick of it runs afterwards
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;

    // Attribute access as the inspector does it; false and error when the
    // attribute is unknown.
    bool set_attr(const std::string& name, const Atoms& value, std::string& error);
    bool get_attr(const std::string& name, Atoms& value, std::string& error);
    bool attr_disabled(const std::string& name) const;

    // A message at the inlet; false and error when the class has no method.
    bool send(const std::string& name, const Atoms& args, std::string& error);

    // Compiles the audio chain for this box and turns audio on; answers
    // whether a perform routine was added.
    bool dsp(int64_t channels, double samplerate, int64_t vector, bool connected);
    // Audio off without a new set-up.
    void audio_off();
    bool audio_on() const;
    // One perform call with these inputs (one vector per channel); false when
    // no routine is in the chain or audio is off.
    bool perform(const std::vector<std::vector<double>>& inputs);
    // Same, without copying: `inputs` holds `count` pointers to `frames`
    // samples each.
    bool perform(double** inputs, int64_t count, int64_t frames);

    // A perform routine of the compiled chain with what it was added with.
    struct Routine {
        pvk_perform64 routine = nullptr;
        pvk_object* object = nullptr;
        pvk_object* chain = nullptr;
        int64_t flags = 0;
        void* userparam = nullptr;
    };
    // The routines the box added at the last set-up, for callers that run
    // them themselves as an audio thread does (no lock, no checks per call).
    std::vector<Routine> routines() const;

    // The host sends "paint" for a view; returns the box rectangle used and
    // the recorded graphics calls.
    Painting paint(View view);

    // The host proposes a rectangle of this size, lets "oksize" adjust it and
    // stores it; answers the stored rectangle.
    pvk_rect resize(View view, double width, double height);
    pvk_rect rect(View view) const;

    // "assist": nullopt when the box wrote nothing.
    std::optional<std::string> assist(int64_t kind, int64_t index);
    pvk_box_drawparams drawparams();

    // What the host would save: attributes with "save" 1, and the rectangles.
    Dictionary save();

    // The instance record, for tests that look inside the module.
    void* instance() const;

private:
    explicit Box(std::unique_ptr<BoxState> state);
    std::unique_ptr<BoxState> state_;
};

}  // namespace minihost
