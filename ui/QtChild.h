#pragma once

#include <memory>
#include <utility>

namespace mosaro {

// Qt widgets and objects belong to their parent (or to the layout or window they are handed
// to at once). This makes one and returns the non-owning pointer Qt code works with.
template <class T, class... TArgs>
T* MakeChild(TArgs&&... args) {
    return std::make_unique<T>(std::forward<TArgs>(args)...).release();
}

} // namespace mosaro
