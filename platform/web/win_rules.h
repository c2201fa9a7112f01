// Handle checks the web backend keeps: an object the caller hands back must
// be one of ours, alive.
#pragma once

#include <cstddef>

namespace webhost {

template <typename T, size_t N>
bool Known(T* const (&live)[N], const T* object) {
    if (object == nullptr) return false;
    for (T* candidate : live) {
        if (candidate == object) return true;
    }
    return false;
}

}  // namespace webhost
