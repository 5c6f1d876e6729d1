// Instance records and their boxes. Every record the host allocated is in
// the object table until it is released: an instance until jbox_new makes
// its box, a box afterwards.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

#include "chain_object.hpp"
#include "class_record.hpp"
#include "dictionary.hpp"
#include "host_box.hpp"
#include "host_calls.hpp"
#include "scheduler.hpp"

namespace minihost::detail {
namespace {

std::optional<RecordInfo> info_of(const HostObject& found) {
    if (found.kind == ObjectKind::instance) {
        return RecordInfo{static_cast<ClassRecord*>(found.object), nullptr};
    }
    if (found.kind == ObjectKind::box) {
        auto* box = static_cast<HostBox*>(found.object);
        return RecordInfo{box->cls, box};
    }
    return std::nullopt;
}

}  // namespace

HostBox::HostBox() = default;

HostBox::~HostBox() {
    chain.reset();
    forget_outlets(*this);
}

std::optional<RecordInfo> record_info(const void* record) {
    std::optional<HostObject> found = objects().find_any(record);
    return found ? info_of(*found) : std::nullopt;
}

HostBox* box_of(const void* record) { return find_object<HostBox>(record, ObjectKind::box); }

std::optional<RecordInfo> record_for(const char* call, const void* record) {
    std::optional<RecordInfo> info = record_info(record);
    if (!info) {
        refuse(call, not_a("an instance", record));
    }
    return info;
}

HostBox* box_for(const char* call, const void* record) {
    return object_for<HostBox>(call, record, ObjectKind::box, "a box");
}

bool release_record(void* record) {
    if (!record_info(record)) {
        return false;
    }
    // First no tick may run for it any more (a tick running elsewhere is
    // waited for), then nothing else can reach it.
    silence_clocks_of(record);
    std::optional<HostObject> released = objects().with([&](ObjectTable::Map& map) {
        std::optional<HostObject> found;
        auto at = map.find(record);
        if (at != map.end() && info_of(at->second)) {
            found = at->second;
            map.erase(at);
        }
        return found;
    });
    if (!released) {
        return false;
    }
    if (released->kind == ObjectKind::box) {
        std::unique_ptr<HostBox> box(static_cast<HostBox*>(released->object));
        {
            // A perform call in progress finishes before the chain goes.
            std::lock_guard audio(box->audio);
            box->audio_on.store(false);
            box->chain.reset();
        }
        box.reset();
    }
    std::free(record);
    return true;
}

}  // namespace minihost::detail

using namespace minihost::detail;

extern "C" {

void* object_alloc(pvk_class* c) {
    if (!called_from("object_alloc", main_thread)) {
        return nullptr;
    }
    auto* cls = object_for<ClassRecord>("object_alloc", c, ObjectKind::class_record, "a class");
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
    objects().add(record, ObjectKind::instance, cls);
    return record;
}

pvk_err jbox_new(pvk_signal_box* b, int64_t /*flags*/, int64_t argc, pvk_atom* argv) {
    const char* call = "jbox_new";
    if (!called_from(call, main_thread)) {
        return PVK_ERR_GENERIC;
    }
    std::optional<RecordInfo> info = record_for(call, b);
    if (!info) {
        return PVK_ERR_INVALID_PTR;
    }
    if (info->box != nullptr) {
        refuse(call, "the instance has its box already");
        return PVK_ERR_GENERIC;
    }
    ClassRecord* cls = info->cls;
    if (cls->size < static_cast<int64_t>(sizeof(pvk_signal_box))) {
        refuse(call, "the class's record is too small for a box header");
        return PVK_ERR_GENERIC;
    }
    auto box = std::make_unique<HostBox>();
    box->record = b;
    box->cls = cls;
    // The saved rectangles are taken as they are; a box saved without a
    // presentation rectangle shows the patching one there too.
    const pvk_dictionary* d = object_dictionaryarg(argc, argv);
    const minihost::Atoms* patching = d != nullptr ? dictionary_find(*d, "patching_rect") : nullptr;
    const minihost::Atoms* presentation =
        d != nullptr ? dictionary_find(*d, "presentation_rect") : nullptr;
    box->patching = rect_from(patching, default_patching_rect(*cls));
    box->presentation = rect_from(presentation, box->patching);

    HostBox* made = box.get();
    const bool taken = objects().with([&](ObjectTable::Map& map) {
        auto found = map.find(b);
        if (found == map.end() || found->second.kind != ObjectKind::instance) {
            return false;
        }
        found->second = HostObject{ObjectKind::box, box.release()};
        return true;
    });
    if (!taken) {
        refuse(call, "the instance was freed or given a box meanwhile");
        return PVK_ERR_GENERIC;
    }
    b->host = made;
    return PVK_ERR_NONE;
}

// The host draws a box whenever it likes; it needs no word that one is ready.
void jbox_ready(pvk_signal_box* /*b*/) {}

void jbox_free(pvk_signal_box* b) {
    if (!called_from("jbox_free", main_thread)) {
        return;
    }
    if (!release_record(b)) {
        refuse("jbox_free", not_a("an instance", b));
    }
}

pvk_err jbox_notify(pvk_signal_box* b, pvk_symbol* /*s*/, pvk_symbol* /*msg*/, void* /*sender*/,
                    void* /*data*/) {
    // The host keeps no per-box notification state of its own.
    return box_for("jbox_notify", b) != nullptr ? PVK_ERR_NONE : PVK_ERR_INVALID_PTR;
}

}  // extern "C"
