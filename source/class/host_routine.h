// Routines are handed to the host as one generic pointer type; the host calls
// each with the signature its message or role implies.
#pragma once

#include "pavok.h"

template <typename Routine>
pvk_method as_method(Routine* routine) {
    return reinterpret_cast<pvk_method>(routine);
}
