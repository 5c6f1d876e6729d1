// Instance records and their boxes. Every record the host allocated is known
// here until it is released, so that any host entry can tell its own records
// from other pointers.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "chain_object.hpp"
#include "class_record.hpp"
#include "dictionary.hpp"
#include "host_box.hpp"
#include "scheduler.hpp"

namespace minihost::detail {
namespace {

struct RecordEntry {
    ClassRecord* cls = nullptr;
    std::unique_ptr<HostBox> box;
};

struct RecordRegistry {
    std::mutex mutex;
    std::unordered_map<const void*, RecordEntry> records;
};

RecordRegistry& registry() {
    static auto* instance = new RecordRegistry;
    return *instance;
}

}  // namespace

HostBox::HostBox() = default;

HostBox::~HostBox() {
    chain.reset();
    forget_outlets(*this);
}

std::optional<RecordInfo> record_info(const void* record) {
    if (record == nullptr) {
        return std::nullopt;
    }
    RecordRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    auto found = r.records.find(record);
    if (found == r.records.end()) {
        return std::nullopt;
    }
    return RecordInfo{found->second.cls, found->second.box.get()};
}

HostBox* box_of(const void* record) {
    std::optional<RecordInfo> info = record_info(record);
    return info ? info->box : nullptr;
}

bool release_record(void* record) {
    if (!record_info(record)) {
        return false;
    }
    // First no tick may run for it any more (a tick running elsewhere is
    // waited for), then nothing else can reach it.
    silence_clocks_of(record);
    RecordEntry entry;
    {
        RecordRegistry& r = registry();
        std::lock_guard lock(r.mutex);
        auto found = r.records.find(record);
        if (found == r.records.end()) {
            return false;
        }
        entry = std::move(found->second);
        r.records.erase(found);
    }
    if (entry.box) {
        // A perform call in progress finishes before the chain goes.
        std::lock_guard audio(entry.box->audio);
        entry.box->audio_on.store(false);
        entry.box->chain.reset();
    }
    entry.box.reset();
    std::free(record);
    return true;
}

}  // namespace minihost::detail

using namespace minihost::detail;

extern "C" {

void* object_alloc(pvk_class* c) {
    ClassRecord* cls = class_from(c);
    if (cls == nullptr) {
        return nullptr;
    }
    const size_t size =
        static_cast<size_t>(std::max<int64_t>(cls->size, static_cast<int64_t>(sizeof(pvk_object))));
    void* record = std::calloc(1, size);
    if (record == nullptr) {
        return nullptr;
    }
    // The header is the host's: it names the class; the rest stays zero.
    static_cast<pvk_object*>(record)->object_class = c;
    RecordRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    r.records.emplace(record, RecordEntry{cls, nullptr});
    return record;
}

pvk_err jbox_new(pvk_signal_box* b, int64_t /*flags*/, int64_t argc, pvk_atom* argv) {
    std::optional<RecordInfo> info = record_info(b);
    if (!info) {
        return PVK_ERR_INVALID_PTR;
    }
    if (info->box != nullptr || info->cls->size < static_cast<int64_t>(sizeof(pvk_signal_box))) {
        return PVK_ERR_GENERIC;
    }
    auto box = std::make_unique<HostBox>();
    box->record = b;
    box->cls = info->cls;
    // The saved rectangles are taken as they are; a box saved without a
    // presentation rectangle shows the patching one there too.
    const pvk_dictionary* d = object_dictionaryarg(argc, argv);
    const minihost::Atoms* patching = d != nullptr ? dictionary_find(*d, "patching_rect") : nullptr;
    const minihost::Atoms* presentation =
        d != nullptr ? dictionary_find(*d, "presentation_rect") : nullptr;
    box->patching = rect_from(patching, default_patching_rect(*info->cls));
    box->presentation = rect_from(presentation, box->patching);

    HostBox* made = box.get();
    {
        RecordRegistry& r = registry();
        std::lock_guard lock(r.mutex);
        auto found = r.records.find(b);
        if (found == r.records.end() || found->second.box) {
            return PVK_ERR_GENERIC;
        }
        found->second.box = std::move(box);
    }
    b->host = made;
    return PVK_ERR_NONE;
}

// The host draws a box whenever it likes; it needs no word that one is ready.
void jbox_ready(pvk_signal_box* /*b*/) {}

void jbox_free(pvk_signal_box* b) { release_record(b); }

pvk_err jbox_notify(pvk_signal_box* b, pvk_symbol* /*s*/, pvk_symbol* /*msg*/, void* /*sender*/,
                    void* /*data*/) {
    // The host keeps no per-box notification state of its own.
    return box_of(b) != nullptr ? PVK_ERR_NONE : PVK_ERR_INVALID_PTR;
}

}  // extern "C"
