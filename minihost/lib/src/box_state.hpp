// What a minihost::Box holds of its box: the class, the instance record and
// the host's box state, all valid from creation until the Box goes.
#pragma once

#include "class_record.hpp"
#include "host_box.hpp"

namespace minihost {

class BoxState {
public:
    detail::ClassRecord* cls = nullptr;
    void* record = nullptr;
    detail::HostBox* box = nullptr;
};

}  // namespace minihost
