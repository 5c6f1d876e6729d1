// Fields shared between the audio, scheduler and paint threads are read and
// written whole. These relaxed accesses say so to the compiler (on x86-64
// they are the same plain moves) without changing the records' layout.
#pragma once

#include <atomic>

template <typename T>
inline T load_shared(const T& field) {
    return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}

template <typename T>
inline void store_shared(T& field, T value) {
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}
