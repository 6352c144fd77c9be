#pragma once
// The code of the TError an action raises, or 0 when it raises none.

#include <cstdint>
#include <functional>

#include "foundation/core/exceptions.h"

inline int32_t ErrorCode(const std::function<void()>& action) {
    try {
        action();
    } catch (const TError& error) {
        return error.GetCode();
    }
    return 0;
}
