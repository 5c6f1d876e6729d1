/*
 * Host operations of the Pavok patching environment, as a module sees them.
 *
 * Plain C with C linkage: the module compiles against this header alone and
 * links against the two host libraries, PavokAPI and PavokAudio, whichever
 * implementation provides them.
 *
 * Each operation says who may call it from which thread:
 *   main      the host's ordinary calls (creation, messages, attributes,
 *             chain set-up, start-up)
 *   audio     the perform routine
 *   scheduler clock ticks
 *   paint     the thread that draws patcher views
 *   any       all of them
 * and who owns what it returns. Unless said otherwise, the host owns what it
 * returns and it stays valid while the object it belongs to lives.
 */
#ifndef PAVOK_HOST_H
#define PAVOK_HOST_H

#include <stddef.h>
#include <stdint.h>

/* Linkage: PavokAPI and PavokAudio export their own operations and import
 * each other's; the module exports ext_main alone. */
#if defined(_WIN32)
#if defined(PAVOK_BUILDING_API)
#define PVK_CORE __declspec(dllexport)
#else
#define PVK_CORE __declspec(dllimport)
#endif
#if defined(PAVOK_BUILDING_AUDIO)
#define PVK_AUDIO __declspec(dllexport)
#else
#define PVK_AUDIO __declspec(dllimport)
#endif
#define PVK_MODULE_EXPORT __declspec(dllexport)
#else
#define PVK_CORE __attribute__((visibility("default")))
#define PVK_AUDIO __attribute__((visibility("default")))
#define PVK_MODULE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------- types */

/* Result of host operations: 0 success, negative a failure. */
typedef int64_t pvk_err;
enum {
    PVK_ERR_NONE = 0,
    PVK_ERR_GENERIC = -1,
    PVK_ERR_INVALID_PTR = -2,
    PVK_ERR_OUT_OF_MEMORY = -3,
    PVK_ERR_NOT_FOUND = -4
};

/* An interned text; two symbols are the same text exactly when they are the
 * same pointer. The host owns every symbol; none is ever freed. */
typedef struct pvk_symbol {
    const char* name;
} pvk_symbol;

typedef struct pvk_class pvk_class;
typedef struct pvk_object_state pvk_object_state;
typedef struct pvk_dictionary pvk_dictionary;
typedef struct pvk_outlet pvk_outlet;
typedef struct pvk_clock pvk_clock;
typedef struct pvk_graphics pvk_graphics;
typedef struct pvk_pattern pvk_pattern;
typedef struct pvk_patcherview pvk_patcherview;
typedef struct pvk_symbol_table pvk_symbol_table;

/* Header of every host object; an instance record begins with it (for a box,
 * inside pvk_signal_box). The host fills it in. */
typedef struct pvk_object {
    pvk_class* object_class;
    pvk_object_state* state;
} pvk_object;

/* Argument and atom type codes. */
enum {
    PVK_ARG_NONE = 0,   /* ends a type list; an empty atom */
    PVK_ARG_LONG = 1,   /* one integer */
    PVK_ARG_FLOAT = 2,  /* one float */
    PVK_ARG_SYMBOL = 3, /* one symbol */
    PVK_ARG_OBJECT = 4, /* one object pointer */
    PVK_ARG_LIST = 8,   /* the routine receives name, count and atom array */
    PVK_ARG_DIRECT = 9  /* called directly by the host with its own arguments */
};

/* A typed value: an integer, a float, a symbol or an object. */
typedef struct pvk_atom {
    int64_t type; /* PVK_ARG_LONG, PVK_ARG_FLOAT, PVK_ARG_SYMBOL, PVK_ARG_OBJECT */
    union {
        int64_t l;
        double f;
        pvk_symbol* s;
        pvk_object* o;
    } value;
} pvk_atom;

/* A colour: red, green, blue, alpha, each 0 to 1. */
typedef struct pvk_rgba {
    double red;
    double green;
    double blue;
    double alpha;
} pvk_rgba;

/* A rectangle in pixels: x, y, width, height. */
typedef struct pvk_rect {
    double x;
    double y;
    double width;
    double height;
} pvk_rect;

/* A box size in pixels. */
typedef struct pvk_size {
    double width;
    double height;
} pvk_size;

/* Class flag: the creation routine reads the box dictionary from its
 * arguments (object_dictionaryarg). */
#define PVK_CLASS_FLAG_BOX_DICTIONARY 4

/* A class. The module may set bits of `flags` during start-up only. */
struct pvk_class {
    int64_t flags;
    void* host;
};

/* Header of a signal box: the first member of a box class's record. */
typedef struct pvk_signal_box {
    pvk_object header;    /* must be first */
    void* first_inlet;    /* receiver of messages at the left inlet */
    int64_t signal_flags; /* PVK_SIGNAL_FLAG_* bits */
    void* host;           /* the host's own box state */
} pvk_signal_box;

/* Signal flag: the first signal inlet takes a multichannel connection, whose
 * channel count the chain reports through "getnuminputchannels". */
#define PVK_SIGNAL_FLAG_MULTICHANNEL 0x20

/* Box flags of jbox_new. */
enum {
    PVK_BOX_DRAWFIRSTIN = 1,
    PVK_BOX_NODRAWBOX = 2,
    PVK_BOX_DRAWINLAST = 4,
    PVK_BOX_TRANSPARENT = 8,
    PVK_BOX_GROWBOTH = 64
};

/* What "getdrawparams" fills in: the handler writes border_size and
 * background; the rest is the host's. */
typedef struct pvk_box_drawparams {
    float border_size;
    float corner_size;
    pvk_rgba border;
    pvk_rgba background;
} pvk_box_drawparams;

/* Size of the text buffer that "assist" receives, terminator included. */
#define PVK_ASSIST_TEXT_MAX 512

/* A routine handed to the host. It is stored as this generic type and called
 * with the signature its message or role implies:
 *   creation       void *(*)(pvk_symbol *name, int16_t argc, pvk_atom *argv)
 *   free           void (*)(void *x)
 *   PVK_ARG_LONG   void (*)(void *x, int64_t n)
 *   PVK_ARG_FLOAT  void (*)(void *x, double f)
 *   "dsp64"        void (*)(void *x, pvk_object *chain, int16_t *counts,
 *                           double samplerate, int64_t maxvector, int64_t flags)
 *   "paint"        void (*)(void *x, pvk_patcherview *view)
 *   "getdrawparams" pvk_err (*)(void *x, pvk_patcherview *view,
 *                           pvk_box_drawparams *params)
 *   "notify"       pvk_err (*)(void *x, pvk_symbol *s, pvk_symbol *msg,
 *                           void *sender, void *data)
 *   "oksize"       int64_t (*)(void *x, pvk_rect *proposal)
 *   "assist"       void (*)(void *x, void *box, int64_t kind, int64_t index,
 *                           char *text)   (kind 1 inlet, 2 outlet)
 *   clock tick     void (*)(void *x)
 *   attribute get  pvk_err (*)(void *x, pvk_object *attr, int64_t *argc,
 *                           pvk_atom **argv)
 *   attribute set  pvk_err (*)(void *x, pvk_object *attr, int64_t argc,
 *                           pvk_atom *argv)
 */
typedef void (*pvk_method)(void);

/* Perform routine added with dsp_add64; called on the audio thread. */
typedef void (*pvk_perform64)(pvk_object* x, pvk_object* chain, double** ins, int64_t numins,
                              double** outs, int64_t numouts, int64_t sampleframes, int64_t flags,
                              void* userparam);

/* ------------------------------------------------------------- symbols */

/* any: intern a text; the host owns the result. */
PVK_CORE pvk_symbol* gensym(const char* text);
/* any: intern the translation of a text. */
PVK_CORE pvk_symbol* gensym_tr(const char* text);
/* any: the translation of a text; host-owned, valid for ever. */
PVK_CORE const char* str_tr(const char* text);
/* main: the host's table of common symbols; host-owned. */
PVK_CORE pvk_symbol_table* common_symbols_gettable(void);

/* ---------------------------------------------------------- class set-up
 * All main thread, during start-up (ext_main), unless the operation's own
 * comment names more. */

/* Make a class; the type list (PVK_ARG_* codes, each an int64_t) ends with 0. */
PVK_CORE pvk_class* class_new(const char* name, pvk_method creator, pvk_method destructor,
                              int64_t size, pvk_method menu, int64_t type, ...);
/* Add a message; the type list (int64_t codes) ends with 0. A second message
 * of the same name replaces the first in its place. */
PVK_CORE pvk_err class_addmethod(pvk_class* c, pvk_method m, const char* name, ...);
/* Add an attribute object; the class takes ownership. */
PVK_CORE pvk_err class_addattr(pvk_class* c, pvk_object* attr);
/* Make an attribute backed by a field at `offset` of the record. */
PVK_CORE pvk_object* attr_offset_new(const char* name, pvk_symbol* type, int64_t flags,
                                     pvk_method getter, pvk_method setter, int64_t offset);
/* Make an attribute of `size` values backed by a field at `offset`; with a
 * non-zero `count_offset` the number of values in use lives there. */
PVK_CORE pvk_object* attr_offset_array_new(const char* name, pvk_symbol* type, int64_t size,
                                           int64_t flags, pvk_method getter, pvk_method setter,
                                           int64_t count_offset, int64_t offset);
/* The attribute object of a class by name, or null. */
PVK_CORE pvk_object* class_attr_get(pvk_class* c, pvk_symbol* name);
/* Set a property of a class attribute, its value parsed from text as `type`. */
PVK_CORE pvk_err class_attr_addattr_parse(pvk_class* c, const char* attrname, const char* propname,
                                          pvk_symbol* type, int64_t flags, const char* text);
/* Set a property of a class attribute from a format ("s" symbol, "l" long
 * as int64_t, "d" float as double, one letter per value) and the values. */
PVK_CORE pvk_err class_attr_addattr_format(pvk_class* c, const char* attrname, const char* propname,
                                           pvk_symbol* type, int64_t flags, const char* format,
                                           ...);
/* Make a free-standing attribute whose value is parsed from text; a null
 * type parses each word as a number where it reads as one, else a symbol. */
PVK_CORE pvk_object* attribute_new_parse(const char* name, pvk_symbol* type, int64_t flags,
                                         const char* text);
/* Attach a property to every attribute added from now on (sticky name
 * "sticky_attr", property name s, the property's attribute o). The host
 * copies the value of o; o stays the caller's. */
PVK_CORE void class_sticky(pvk_class* c, pvk_symbol* stickyname, pvk_symbol* s, pvk_object* o);
/* End a sticky property. */
PVK_CORE void class_sticky_clear(pvk_class* c, pvk_symbol* stickyname, pvk_symbol* s);
/* Add a clip filter to an attribute: values are limited to [min, max] where
 * the bound is in force. */
PVK_CORE pvk_err attr_addfilter_clip(pvk_object* attr, double min, double max, int64_t usemin,
                                     int64_t usemax);
/* Make a colour attribute follow the host's dynamic colour scheme. */
PVK_CORE pvk_err class_attr_dynamiccolor_init(pvk_class* c, pvk_symbol* attrname, int64_t flags);
/* Copy an object (attributes: with all their properties); caller owns it. */
PVK_CORE pvk_object* object_clone(pvk_object* o);
/* main, during start-up and inside "dsp64": send a message by name to a
 * host object with up to eight pointer-sized arguments; answers the message's result, or null when
 * it has none. Attribute objects answer "gettype" and "getname" (symbols), "setmethod"
 * ("get"/"set", routine) and "setname" (symbol); the audio chain answers
 * "getnuminputchannels" (object, inlet index) with a channel count. */
PVK_CORE void* object_method_imp(void* x, pvk_symbol* s, void* p1, void* p2, void* p3, void* p4,
                                 void* p5, void* p6, void* p7, void* p8);
/* Give a class the standard box attributes and messages. */
PVK_CORE void jbox_initclass(pvk_class* c, int64_t flags);
/* Register a class in a name space ("box"). */
PVK_CORE pvk_err class_register(pvk_symbol* name_space, pvk_class* c);

/* Default colour text ("r g b a") of a colour index; host-owned. */
PVK_CORE const char* zell_default_color_rgbastring(int64_t index);
/* Dynamic-colour name of a colour index; host-owned. */
PVK_CORE const char* zell_default_dynamic_color_string(int64_t index);
/* Set accessor for colour attributes (four floats). */
PVK_CORE pvk_err jgraphics_attr_setrgba(void* x, pvk_object* attr, int64_t argc, pvk_atom* argv);

/* ------------------------------------------------------ instances, boxes */

/* main: the box dictionary among creation arguments, or null; host-owned. */
PVK_CORE pvk_dictionary* object_dictionaryarg(int64_t argc, pvk_atom* argv);
/* main: read an integer under key; PVK_ERR_NOT_FOUND when absent. */
PVK_CORE pvk_err dictionary_getlong(pvk_dictionary* d, pvk_symbol* key, int64_t* value);
/* main: a zero-filled record for an instance of c, or null. Freed by
 * jbox_free (boxes). */
PVK_CORE void* object_alloc(pvk_class* c);
/* main: make the box of an instance record. */
PVK_CORE pvk_err jbox_new(pvk_signal_box* b, int64_t flags, int64_t argc, pvk_atom* argv);
/* main: apply the attribute values of a dictionary through the setters. */
PVK_CORE pvk_err attr_dictionary_process(void* x, pvk_dictionary* d);
/* main: the box is complete. */
PVK_CORE void jbox_ready(pvk_signal_box* b);
/* main: free the box, its outlets and the record. */
PVK_CORE void jbox_free(pvk_signal_box* b);
/* main: the host's box notification handling. */
PVK_CORE pvk_err jbox_notify(pvk_signal_box* b, pvk_symbol* s, pvk_symbol* msg, void* sender,
                             void* data);
/* any: an atom as an integer (floats truncate toward zero; others 0). */
PVK_CORE int64_t atom_getlong(const pvk_atom* a);
/* any: an atom as a float (integers widen; others 0). */
PVK_CORE double atom_getfloat(const pvk_atom* a);
/* any: read a colour attribute by name. */
PVK_CORE pvk_err object_attr_getjrgba(void* x, pvk_symbol* attr, pvk_rgba* out);
/* main: enable (0) or disable (1) an attribute in the inspector. */
PVK_CORE pvk_err object_attr_setdisabled(void* x, pvk_symbol* attr, int64_t disabled);
/* main, scheduler: tell an attribute's listeners that its value changed. */
PVK_CORE pvk_err object_attr_touch(void* x, pvk_symbol* attr);

/* ------------------------------------------------------------ geometry */

/* main: sizes of the box in the patching and the presentation view. */
PVK_CORE pvk_err jbox_get_patching_size(pvk_signal_box* b, pvk_size* out);
PVK_CORE pvk_err jbox_set_patching_size(pvk_signal_box* b, const pvk_size* s);
PVK_CORE pvk_err jbox_get_presentation_size(pvk_signal_box* b, pvk_size* out);
PVK_CORE pvk_err jbox_set_presentation_size(pvk_signal_box* b, const pvk_size* s);
/* paint: the box rectangle in a view. */
PVK_CORE pvk_err jbox_get_rect_for_view(pvk_object* box, pvk_patcherview* view, pvk_rect* out);
/* any: request a later "paint". */
PVK_CORE void jbox_redraw(pvk_signal_box* b);

/* ------------------------------------------------------------- outlets */

/* main: make an outlet; the first made is the rightmost. Owned by the box. */
PVK_CORE pvk_outlet* intout(void* owner);
PVK_CORE pvk_outlet* floatout(void* owner);
/* main, scheduler: send at once, in call order. */
PVK_CORE void* outlet_int(pvk_outlet* o, int64_t n);
PVK_CORE void* outlet_float(pvk_outlet* o, double f);

/* -------------------------------------------------------------- clocks */

/* main: a clock calling tick(owner) on the scheduler; freed by freeobject. */
PVK_CORE pvk_clock* clock_new(void* owner, pvk_method tick);
/* any, audio included: set the single pending tick to now + ms. */
PVK_CORE void clock_delay(pvk_clock* c, int64_t ms);
/* main, scheduler: cancel the pending tick. */
PVK_CORE void clock_unset(pvk_clock* c);
/* main: destroy a host object (a clock); its pending tick goes with it. */
PVK_CORE void freeobject(pvk_object* o);

/* -------------------------------------------------------------- memory */

/* main: host allocator; null on failure. The caller owns the block. */
PVK_CORE void* sysmem_newptr(int64_t size);
/* main: resize keeping contents; null on failure, the old block intact. */
PVK_CORE void* sysmem_resizeptr(void* ptr, int64_t size);
/* main: release a block; null is ignored. */
PVK_CORE void sysmem_freeptr(void* ptr);

/* ------------------------------------------------------------ graphics
 * All paint thread, on the context of the view being painted. */

/* The graphics context of a view; host-owned for the paint. */
PVK_CORE pvk_graphics* patcherview_get_jgraphics(pvk_patcherview* view);
PVK_CORE void jgraphics_set_source_jrgba(pvk_graphics* g, const pvk_rgba* c);
PVK_CORE void jgraphics_rectangle_fill_fast(pvk_graphics* g, double x, double y, double width,
                                            double height);
PVK_CORE void jgraphics_rectangle(pvk_graphics* g, double x, double y, double width, double height);
PVK_CORE void jgraphics_fill(pvk_graphics* g);
/* A linear gradient from (x1, y1) to (x2, y2); caller owns it and destroys
 * it with jgraphics_pattern_destroy. */
PVK_CORE pvk_pattern* jgraphics_pattern_create_linear(double x1, double y1, double x2, double y2);
PVK_CORE void jgraphics_pattern_add_color_stop_rgba(pvk_pattern* p, double offset, double red,
                                                    double green, double blue, double alpha);
PVK_CORE void jgraphics_set_source(pvk_graphics* g, pvk_pattern* p);
PVK_CORE void jgraphics_pattern_destroy(pvk_pattern* p);

/* ------------------------------------------------ audio (PavokAudio) */

/* main, start-up: signal box support for a class. */
PVK_AUDIO void class_dspinitjbox(pvk_class* c);
/* main: give a box `signals` signal inlets. */
PVK_AUDIO void z_jbox_dsp_setup(pvk_signal_box* b, int64_t signals);
/* main: take a box out of the audio chain. */
PVK_AUDIO void z_jbox_dsp_free(pvk_signal_box* b);
/* main, inside "dsp64": add a perform routine to the chain. */
PVK_AUDIO void dsp_add64(pvk_object* chain, pvk_object* x, pvk_perform64 f, int64_t flags,
                         void* userparam);
/* any: the host's current sample rate. */
PVK_AUDIO float sys_getsr(void);
/* any: non-zero while audio runs for the object. */
PVK_AUDIO int64_t sys_getdspobjdspstate(pvk_object* x);

#ifdef __cplusplus
}
#endif

#endif
