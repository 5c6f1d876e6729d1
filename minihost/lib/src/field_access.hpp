// Whole-value access to fields of instance records. The audio, scheduler and
// paint threads read attribute fields that the main thread writes; relaxed
// atomic accesses keep each value whole without changing the record layout.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

namespace minihost::detail {

template <typename T>
T load_field(const void* record, int64_t offset) {
    auto* place = const_cast<unsigned char*>(static_cast<const unsigned char*>(record)) + offset;
    if (reinterpret_cast<std::uintptr_t>(place) % std::atomic_ref<T>::required_alignment == 0) {
        return std::atomic_ref<T>(*reinterpret_cast<T*>(place)).load(std::memory_order_relaxed);
    }
    T value;
    std::memcpy(&value, place, sizeof value);
    return value;
}

template <typename T>
void store_field(void* record, int64_t offset, T value) {
    auto* place = static_cast<unsigned char*>(record) + offset;
    if (reinterpret_cast<std::uintptr_t>(place) % std::atomic_ref<T>::required_alignment == 0) {
        std::atomic_ref<T>(*reinterpret_cast<T*>(place)).store(value, std::memory_order_relaxed);
        return;
    }
    std::memcpy(place, &value, sizeof value);
}

}  // namespace minihost::detail
