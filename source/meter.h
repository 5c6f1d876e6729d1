/*
 * The zell.meter~ box: its instance record, the named values stored in it,
 * the access to fields shared across threads, the module's symbols and every
 * handler the host calls.
 *
 * Each handler says on which thread the host calls it:
 *   main      creation, free, messages, attribute setters, chain set-up,
 *             start-up
 *   audio     the perform routine
 *   scheduler clock ticks
 *   paint     the thread that draws patcher views
 */
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "pavok.h"

/* ------------------------------------------------------ named values */

// The `mode` attribute. Until the attribute system applies the first value
// the field holds mode_not_applied, which is no mode, so that first value
// always takes effect.
inline constexpr uint8_t mode_decibel = 0;
inline constexpr uint8_t mode_linear = 1;
inline constexpr uint8_t mode_not_applied = 255;

// The `orientation` attribute: 0 or less is vertical, 1 or more horizontal.
inline constexpr uint8_t orientation_vertical = 0;
inline constexpr uint8_t orientation_horizontal = 1;

inline constexpr uint8_t orientation_from_long(int64_t value) {
    return value <= 0 ? orientation_vertical : orientation_horizontal;
}

// The `clip_size` attribute and the clip area's length for each; any other
// value draws as Normal.
inline constexpr uint8_t clip_size_normal = 0;
inline constexpr uint8_t clip_size_extended = 1;
inline constexpr uint8_t clip_size_disabled = 2;

inline constexpr double meter_clip_length(uint8_t clip_size) {
    switch (clip_size) {
        case clip_size_extended:
            return 15.0;
        case clip_size_disabled:
            return 0.0;
        default:
            return 9.0;
    }
}

// Tick period of hold_clock, in milliseconds.
inline constexpr int64_t meter_hold_tick_ms = 100;

/* ------------------------------------------------------------ records */

// The per-channel record: what the perform routine and the number input
// measure, what the report ticks last sent, and what the painters draw.
struct meter_channel {
    double amplitude;           // ballistic peak amplitude, linear
    double peak;                // held peak amplitude, linear
    int32_t hold_samples;       // remaining hold of `peak`; > 0 while held
    double reported_amplitude;  // `amplitude` at the channel's last report
    double reported_peak;       // `peak` at the channel's last report
};

// The instance record. Every attribute value is the field of the same name;
// the host reaches attribute fields by offset.
inline constexpr int meter_retired_block_slots = 32;

struct meter_object {
    pvk_signal_box box_header;  // the host's box; must be first
    uint8_t active;
    double samplerate;
    uint8_t mode;             // mode_decibel, mode_linear or mode_not_applied
    pvk_clock* report_clock;  // db_clock or linear_clock, not owned
    pvk_clock* db_clock;
    pvk_clock* linear_clock;
    pvk_clock* hold_clock;
    int32_t kick_pending;
    int32_t interval;  // ms between level reports
    // The vertical painters' last layout; nothing in the module reads them
    // back, they are there for the host.
    double bar_area_top;
    double bar_area_bottom;
    double clip_area_top;
    double clip_area_bottom;
    uint8_t orientation;  // orientation_vertical or orientation_horizontal
    uint8_t in_oksize;
    double threshold_db;
    double threshold_linear;
    double display_range[2];  // low, high in dB
    uint8_t clip_size;        // clip_size_normal, _extended or _disabled
    uint8_t dsp_running;
    pvk_rgba bgcolor;
    pvk_rgba inactivecoldcolor;
    pvk_rgba inactivewarmcolor;
    pvk_rgba coldcolor;
    pvk_rgba warmcolor;
    pvk_rgba hotcolor;
    pvk_rgba overloadcolor;
    pvk_outlet* float_outlet;  // left: the level
    meter_channel* channels;   // channel_capacity records, owned; channel_count in use
    int32_t channel_count;     // at least 1, never more than channel_capacity
    pvk_outlet* int_outlet;    // right: the channel number
    double level;              // linear amplitude of channel 0 at its last report
    uint8_t drawpeakhold;
    // Paints and ticks may still read a block the set-up has replaced, so a
    // replaced block is kept until the box is freed. The block only grows, at
    // least doubling each time, so a handful of slots holds every block a
    // box can have had.
    int32_t channel_capacity;
    meter_channel* retired_channels[meter_retired_block_slots];
};

// The host treats the record as a box: plain layout, its box header first.
static_assert(std::is_standard_layout_v<meter_object>);
static_assert(offsetof(meter_object, box_header) == 0);
static_assert(offsetof(pvk_signal_box, header) == 0);

/* ------------------------------------------------------- shared fields */

// Fields shared between the audio, scheduler and paint threads are read and
// written whole. These relaxed accesses say so to the compiler (on x86-64
// they are the same plain moves) without changing the records' layout.
template <typename T>
inline T load_shared(const T& field) {
    return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}

template <typename T>
inline void store_shared(T& field, T value) {
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

// The set-up publishes a grown block before the count that needs it, and a
// reader takes the count before the block: whatever a paint or tick reads,
// the block holds at least the count it read.
struct meter_channel_view {
    meter_channel* records;
    int32_t count;
};

inline meter_channel_view meter_read_channels(const meter_object* x) {
    const int32_t count = std::atomic_ref<int32_t>(const_cast<int32_t&>(x->channel_count))
                              .load(std::memory_order_acquire);
    meter_channel* records =
        std::atomic_ref<meter_channel*>(const_cast<meter_channel*&>(x->channels))
            .load(std::memory_order_acquire);
    return {records, count};
}

// Sets every field of the record to 0, each whole, since ticks and painters
// may look at the record meanwhile.
inline void meter_clear_channel(meter_channel& channel) {
    store_shared(channel.amplitude, 0.0);
    store_shared(channel.peak, 0.0);
    store_shared(channel.hold_samples, int32_t{0});
    store_shared(channel.reported_amplitude, 0.0);
    store_shared(channel.reported_peak, 0.0);
}

/* ------------------------------------------------------ module values
 * Written once by ext_main, before any instance exists, and only read
 * afterwards, from any thread. */

struct meter_symbol_set {
    pvk_symbol* orientation;
    pvk_symbol* display_range;
    pvk_symbol* threshold_db;
    pvk_symbol* threshold_linear;
    pvk_symbol* getnuminputchannels;
    pvk_symbol* bgcolor;
    pvk_symbol* inactivecoldcolor;
    pvk_symbol* inactivewarmcolor;
    pvk_symbol* coldcolor;
    pvk_symbol* warmcolor;
    pvk_symbol* hotcolor;
    pvk_symbol* overloadcolor;
    pvk_symbol* level;  // from the object family's symbol set
};

extern pvk_class* meter_class;
extern pvk_symbol_table* meter_common_symbols;
extern meter_symbol_set meter_symbols;

// Routines are handed to the host as one generic pointer type; the host calls
// each with the signature its message or role implies.
template <typename Routine>
pvk_method as_method(Routine* routine) {
    return reinterpret_cast<pvk_method>(routine);
}

/* ------------------------------------------------------------ handlers */

/* main, start-up: the module's entry point, called once after loading. */
extern "C" PVK_MODULE_EXPORT void ext_main(void* r);

/* main: builds a complete instance from the box dictionary among the
 * creation arguments; null when there is none or no memory for it. */
meter_object* meter_new(pvk_symbol* name, int16_t argc, pvk_atom* argv);
/* main: takes the instance out of the audio chain, destroys its clocks,
 * releases its channel array and frees the box, which ends the record. */
void meter_free(meter_object* x);

/* main: "dsp64", the chain set-up: sizes the channel array to the inlet's
 * channels, adds the perform routine and kicks the first report. */
void meter_dsp64(meter_object* x, pvk_object* chain, int16_t* counts, double samplerate,
                 int64_t maxvector, int64_t flags);
/* audio: measures each signal vector into the channel records. Allocates
 * nothing, takes no lock, computes no logarithm, and calls the host only to
 * schedule the first report after a set-up. */
void meter_perform64(pvk_object* x, pvk_object* chain, double** ins, int64_t numins, double** outs,
                     int64_t numouts, int64_t sampleframes, int64_t flags, void* userparam);

/* main: "float" (linear amplitude), "int" and "db": a level shown on
 * channel 0, sent at once, its peak held for one second. */
void meter_float(meter_object* x, double value);
void meter_int(meter_object* x, int64_t value);
void meter_db(meter_object* x, double db);

/* scheduler: tick of db_clock, reports in decibels while audio runs. */
void meter_db_tick(meter_object* x);
/* scheduler: tick of linear_clock, reports linear amplitudes while audio
 * runs. */
void meter_linear_tick(meter_object* x);
/* scheduler: tick of hold_clock; while no signal is connected, counts down
 * the holds of numbers sent to the inlet and releases the held peaks. */
void meter_hold_tick(meter_object* x);

/* paint: "paint", by mode and orientation. */
void meter_paint(meter_object* x, pvk_patcherview* view);

/* main: attribute setters of display_range, mode and orientation. */
pvk_err meter_set_display_range(meter_object* x, pvk_object* attr, int64_t argc, pvk_atom* argv);
pvk_err meter_set_mode(meter_object* x, pvk_object* attr, int64_t argc, pvk_atom* argv);
pvk_err meter_set_orientation(meter_object* x, pvk_object* attr, int64_t argc, pvk_atom* argv);

/* main: "oksize", adjusts width and height of the proposal in place. */
int64_t meter_oksize(meter_object* x, pvk_rect* proposal);
/* main: "getdrawparams", no border and the box's bgcolor as background. */
pvk_err meter_getdrawparams(meter_object* x, pvk_patcherview* view, pvk_box_drawparams* params);
/* main: "notify", handed whole to the host's box layer. */
pvk_err meter_notify(meter_object* x, pvk_symbol* s, pvk_symbol* msg, void* sender, void* data);
/* main: "assist", writes the description into `text`, or leaves it
 * untouched where there is none. */
void meter_assist(meter_object* x, void* box, int64_t kind, int64_t index, char* text);

/* --------------------------------------- what the handlers share below */

/* main: the class with its messages and attributes, registered in the "box"
 * name space, and the module's symbols interned. Start-up only. */
void meter_define_class();
/* main, start-up: adds the attributes, in registration order, to a class
 * being defined. */
void meter_add_attributes(pvk_class* c);

/* main: makes `channels` hold `count` cleared records and sets
 * `channel_count` to `count` and `level` to 0. When the host allocator
 * refuses, the old block and its count stay (their records cleared all the
 * same), so the array always holds `channel_count` valid records. */
void meter_resize_channels(meter_object* x, int32_t count);

/* any: the size a box of this orientation takes for a proposal: each side
 * rounded up to a whole number (a side at most 0.0001 above a whole number
 * rounds down to it), then limited: vertical 1..500 wide and 30..2048 high,
 * horizontal the other way round. Not-a-number takes the lower limit. An
 * orientation other than the two leaves the proposal as it is. */
pvk_size meter_allowed_size(uint8_t orientation, pvk_size proposal);

/* any: the description of inlet (kind 1) or outlet (kind 2) `index` in
 * `mode`, or null when there is none. */
const char* meter_assist_text(int64_t kind, int64_t index, uint8_t mode);
