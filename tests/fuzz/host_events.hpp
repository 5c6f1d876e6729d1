// The host events one fuzz input encodes, in order; shared by the fuzz target
// and the tool that writes its seeds from the scenario files.
//
// An input is a list of at most 64 events, each an op byte (modulo op_count) and its
// fields:
//   create     defaults flag, dictionary flag, key count byte (mod 8), then
//              per key: name, atoms
//   set        name, atoms            get     name
//   message    selector byte (mod 4: int, float, db, a name), atoms
//   dsp        channels u16 (mod 65), sample rate: number, vector u16
//              (mod 4098), connected flag
//   perform    fill byte (mod 3: one number, one per sample, ramp), number(s)
//   advance    u16 milliseconds (mod 1001), a fraction byte
//   resize     view flag, width number, height number
//   paint      view flag
//   save, free, audio_off, assist (kind byte, index byte), drawparams
// A name is a byte: below name_text_marker an index into the known names,
// else a text. Atoms: a count byte (mod 9), then per atom a kind byte
// (mod 4: short integer u16, float number, symbol name, integer from 8 bytes)
// and its value.
#pragma once

#include <cstdint>

namespace zell_fuzz {

enum Op : uint8_t {
    op_create,
    op_set,
    op_get,
    op_message,
    op_dsp,
    op_perform,
    op_advance,
    op_resize,
    op_paint,
    op_save,
    op_free,
    op_audio_off,
    op_assist,
    op_drawparams,
    op_count
};

enum AtomKind : uint8_t { atom_short, atom_float, atom_symbol, atom_long };

inline constexpr uint8_t name_text_marker = 0xF0;

// Attribute names and words the setters, enumerations and inlet take (the
// fuzz target appends the class's own attribute names at start).
inline constexpr const char* known_names[] = {
    "patching_rect",
    "presentation_rect",
    "active",
    "orientation",
    "interval",
    "display_range",
    "clip_size",
    "drawpeakhold",
    "mode",
    "threshold_db",
    "threshold_linear",
    "level",
    "bgcolor",
    "dB",
    "Linear",
    "nan",
    "inf",
    "-inf",
    "int",
    "float",
    "db",
    "bang",
    "list",
    "",
};
inline constexpr unsigned known_name_count = sizeof(known_names) / sizeof(known_names[0]);

}  // namespace zell_fuzz
