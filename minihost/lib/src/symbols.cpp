// Interned symbols: one pvk_symbol per text, never freed, so that the module
// may compare them by pointer and keep them for ever.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "pavok.h"

struct pvk_symbol_table {
    std::vector<pvk_symbol*> symbols;
};

namespace {

struct SymbolTable {
    std::mutex mutex;
    // Node-based: a key's text stays where it is, so a symbol's name can
    // point into it.
    std::unordered_map<std::string, std::unique_ptr<pvk_symbol>> symbols;
};

// Lives until the process ends: symbols must outlive every static of the
// module and of the program that loaded it.
SymbolTable& symbol_table() {
    static auto* table = new SymbolTable;
    return *table;
}

}  // namespace

extern "C" {

pvk_symbol* gensym(const char* text) {
    std::string key = text != nullptr ? text : "";
    SymbolTable& table = symbol_table();
    std::lock_guard lock(table.mutex);
    auto found = table.symbols.find(key);
    if (found != table.symbols.end()) {
        return found->second.get();
    }
    auto inserted = table.symbols.emplace(std::move(key), std::make_unique<pvk_symbol>()).first;
    inserted->second->name = inserted->first.c_str();
    return inserted->second.get();
}

// The host shows texts as they are written: its translation is the identity.
const char* str_tr(const char* text) { return gensym(text)->name; }

pvk_symbol* gensym_tr(const char* text) { return gensym(str_tr(text)); }

pvk_symbol_table* common_symbols_gettable(void) {
    static pvk_symbol_table* table = [] {
        auto* made = new pvk_symbol_table;
        for (const char* name : {"",          "bang",     "int",           "float",
                                 "list",      "symbol",   "char",          "long",
                                 "float64",   "atom",     "object",        "get",
                                 "set",       "box",      "patching_rect", "presentation_rect",
                                 "paint",     "default",  "defaultname",   "save",
                                 "label",     "category", "style",         "order",
                                 "invisible", "alias"}) {
            made->symbols.push_back(gensym(name));
        }
        return made;
    }();
    return table;
}

}  // extern "C"
