// The audio chain object a box's "dsp64" receives: it answers
// "getnuminputchannels" and collects the perform routine dsp_add64 adds.
#pragma once

#include <cstdint>
#include <vector>

#include "minihost/minihost.hpp"

namespace minihost::detail {

struct HostBox;

struct PerformEntry {
    pvk_perform64 routine = nullptr;
    pvk_object* object = nullptr;
    int64_t flags = 0;
    void* userparam = nullptr;
};

// One compiled chain of one box. Live chain objects are known to the host, so
// that messages and dsp_add64 calls on any other pointer are refused.
struct ChainObject {
    pvk_object header{};  // what the module holds
    HostBox* box = nullptr;
    int64_t channels = 0;    // the answer to "getnuminputchannels"
    bool compiling = false;  // dsp_add64 is taken only while compiling
    std::vector<PerformEntry> routines;

    ChainObject(HostBox* owner, int64_t channel_count);
    ~ChainObject();
    ChainObject(const ChainObject&) = delete;
    ChainObject& operator=(const ChainObject&) = delete;
};

// Answers a message sent with object_method_imp to a chain object. False
// when `object` is not a live chain object; otherwise *result is the answer.
bool chain_object_method(void* object, pvk_symbol* message, void* p1, void* p2, void** result);

// The rate the last chain set-up ran at; 44100 before any.
void set_samplerate(double rate);

}  // namespace minihost::detail
