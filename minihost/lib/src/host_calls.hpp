// Checks on the module's calls into the host: which thread a call comes from,
// and the refusals of calls the host will not carry out. A refusal is one
// line on standard error naming the call and why, and a problem handed to
// the program's problem sink.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "object_table.hpp"

namespace minihost::detail {

// The threads a host operation's tag allows, as bits.
enum CallThreads : unsigned {
    main_thread = 1u,
    audio_thread = 2u,
    scheduler_thread = 4u,
    paint_thread = 8u,
    any_thread = 15u,
};

// While it lives, the calling thread does the work of `role` for the host:
// perform calls (audio_thread), ticks (scheduler_thread) or a paint
// (paint_thread). Everything else counts as the main thread, since the host
// cannot tell its main thread from a thread it never saw.
class ThreadRole {
public:
    explicit ThreadRole(CallThreads role);
    ~ThreadRole();
    ThreadRole(const ThreadRole&) = delete;
    ThreadRole& operator=(const ThreadRole&) = delete;

private:
    CallThreads previous_;
};

// True when the calling thread may make `call` by its tag; otherwise the
// call is refused and false.
bool called_from(const char* call, unsigned allowed);

// Reports a refused call. Called with none of the host's locks held.
void refuse(const char* call, std::string_view reason);

// Why `pointer` is no `wanted` ("a box"): null, unknown to the host, or what
// the host knows it as instead.
std::string not_a(std::string_view wanted, const void* pointer);

// Looks up `pointer` as an object of `kind`; refuses `call` when it is not.
template <typename T>
T* object_for(const char* call, const void* pointer, ObjectKind kind, std::string_view wanted) {
    T* found = find_object<T>(pointer, kind);
    if (found == nullptr) {
        refuse(call, not_a(wanted, pointer));
    }
    return found;
}

// Releases a block of the host allocator on the host's own behalf, from any
// thread (what an attribute's get accessor handed over); false for any other
// pointer.
bool free_block(void* ptr);

// `name` quoted for a refusal.
std::string quoted(std::string_view name);

}  // namespace minihost::detail
