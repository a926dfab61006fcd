#pragma once
// Results handed from the acquisition thread to the GUI thread as shared
// pointers, reused instead of allocated per frame: an entry that only the
// pool still holds is free to be filled again.

#include <array>
#include <cstddef>
#include <memory>

// An entry of the pool that nobody else holds (made on first use), else a
// new one outside the pool.
template <typename T, size_t N> std::shared_ptr<T> takeFree(std::array<std::shared_ptr<T>, N>& pool)
{
    for (std::shared_ptr<T>& entry : pool)
    {
        if (!entry)
            entry = std::make_shared<T>();
        if (entry.use_count() == 1)
            return entry;
    }
    return std::make_shared<T>();
}
