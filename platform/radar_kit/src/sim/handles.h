// What the opaque handles of the device API hold.
#pragma once

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "board.h"
#include "chip.h"
#include "qdx/device.h"
#include "qdx/memory.h"

// An opened FMCW board, or a dummy device (no board) of a chip.
struct RadarDeviceBase
{
    const qdx::sim::ChipSpec* chip = nullptr;
    std::shared_ptr<qdx::sim::Board> board;
    uint64_t session = 0;
};

struct qdx_Device_List_s
{
    std::vector<qdx_Device_List_Entry_t> entries;
};

struct qdx_CW_Controller_s
{
    std::shared_ptr<qdx::sim::Board> board;
    uint64_t session = 0; // the device handle it was made on
};

struct qdx_Velume_Device_s
{
    std::shared_ptr<qdx::sim::Board> board;
    uint64_t session = 0;
};

namespace qdx::sim
{

// Handles come from the kit's allocator, so tests that make allocations
// fail reach them too.
template <typename T, typename... Args> T* newHandle(Args&&... args)
{
    void* memory = qdx_mem_alloc(sizeof(T));
    if (!memory)
    {
        return nullptr;
    }
    return new (memory) T{std::forward<Args>(args)...};
}

template <typename T> void deleteHandle(T* handle)
{
    if (handle)
    {
        handle->~T();
        qdx_mem_free(handle);
    }
}

} // namespace qdx::sim
