// Storage helpers: handles and work buffers live in memory from
// qdx_mem_alloc, so the failure hook reaches every allocation of a create.
#ifndef QDX_SRC_MATH_HANDLE_H
#define QDX_SRC_MATH_HANDLE_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "qdx/memory.h"

namespace qdx
{

// Constructs a T in zeroed kit memory; null when the allocation fails.
template <class T, class... Args> T* newHandle(Args&&... args)
{
    void* p = qdx_mem_calloc(1, sizeof(T));
    if (p == nullptr)
        return nullptr;
    return new (p) T(std::forward<Args>(args)...);
}

template <class T> void deleteHandle(T* handle)
{
    if (handle == nullptr)
        return;
    handle->~T();
    qdx_mem_free(handle);
}

// Zeroed array of trivially copyable elements, aligned to 64 bytes so that
// FFT plans made over it can use the widest vector instructions.
template <class T> class Buffer
{
public:
    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() { qdx_mem_free(block_); }

    // False (and QDX_ERROR_ALLOCATION set) when the memory is not available.
    bool allocate(size_t count)
    {
        qdx_mem_free(block_);
        block_ = nullptr;
        data_ = nullptr;
        size_ = 0;
        if (count > (SIZE_MAX - kAlign) / sizeof(T))
        {
            block_ = qdx_mem_calloc(SIZE_MAX, 2); // records the allocation error
            return false;
        }
        block_ = qdx_mem_calloc(1, count * sizeof(T) + kAlign);
        if (block_ == nullptr)
            return false;
        const auto base = reinterpret_cast<uintptr_t>(block_);
        data_ = reinterpret_cast<T*>((base + kAlign - 1) / kAlign * kAlign);
        size_ = count;
        return true;
    }

    T* data() const { return data_; }
    size_t size() const { return size_; }
    T& operator[](size_t i) const { return data_[i]; }

private:
    static constexpr size_t kAlign = 64;
    void* block_ = nullptr;
    T* data_ = nullptr;
    size_t size_ = 0;
};

} // namespace qdx

#endif
