// DBSCAN over integer grid points. Neighbour queries run over the points
// sorted by their first coordinate, so a query looks only at the points
// within epsilon along that axis.
#include "qdx/dbscan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "check.h"
#include "handle.h"

// These pin the config's binary layout, so a changed field order or padding stops the build.
static_assert(offsetof(qdx_DBSCAN_Config_t, epsilon) == 4, "layout");
static_assert(offsetof(qdx_DBSCAN_Config_t, count_self) == 9, "layout");
static_assert(sizeof(qdx_DBSCAN_Config_t) == 12, "layout");

namespace
{
// The largest count a uint16_t can hold, so the buffers fit any run and run needs no size check.
constexpr size_t kMaxPoints = 65535;
// Marks points not yet looked at during a run; each is replaced by 0 or a cluster number before
// run returns.
constexpr uint16_t kUnvisited = 0xFFFF;
} // namespace

// init sizes the buffers for the largest input, so run allocates nothing. Each run overwrites
// them, so a handle can serve only one run at a time.
struct qdx_DBSCAN_s
{
    qdx_DBSCAN_Config_t config{};
    qdx::Buffer<uint16_t> order;  // point indices sorted by x
    qdx::Buffer<uint16_t> rankOf; // position of each point in order
    qdx::Buffer<uint16_t> queue;
    qdx::Buffer<uint8_t> queued;
    // Borrowed from the caller by run and meaningful only until it returns.
    const int16_t* points = nullptr;
    uint16_t count = 0;

    // An epsilon of 0 is accepted and makes only points with equal coordinates neighbours. If a
    // later buffer fails, the earlier ones are freed when the handle is deleted.
    bool init(const qdx_DBSCAN_Config_t& cfg)
    {
        config = cfg;
        QDX_REQUIRE_OR(cfg.min_points > 0 && std::isfinite(cfg.epsilon) && cfg.epsilon >= 0.0f &&
                           cfg.reserved0 == 0,
                       QDX_ERROR_INVALID_CONFIG, false);
        return order.allocate(kMaxPoints) && rankOf.allocate(kMaxPoints) && queue.allocate(kMaxPoints) &&
               queued.allocate(kMaxPoints);
    }

    // Coordinates are interleaved as x, y. Returning int keeps differences from overflowing 16
    // bits: 32767 - (-32768) is 65535.
    int x(uint16_t i) const { return points[2 * size_t(i)]; }
    int y(uint16_t i) const { return points[2 * size_t(i) + 1]; }

    // Compares squares, with the limit included: for epsilon 5, an offset of (3, 4) gives 25 <= 25
    // and counts as near. Double is needed since the sum of squares can exceed the range of int.
    bool near(uint16_t a, uint16_t b) const
    {
        const double dx = x(a) - x(b), dy = y(a) - y(b);
        const double eps = config.epsilon;
        return dx * dx + dy * dy <= eps * eps;
    }

    // Calls f for every neighbour j of point i (i itself excluded).
    template <class F> void forNeighbours(uint16_t i, F f) const
    {
        const double eps = config.epsilon;
        const uint32_t pos = rankOf[i];
        // The test comes before the decrement, so p runs from pos - 1 down to 0 and the unsigned
        // index never wraps inside the loop.
        for (uint32_t p = pos; p-- > 0;)
        {
            const uint16_t j = order[p];
            // The order is sorted by x, so every point further on is at least as far away and the
            // scan can stop.
            if (x(i) - x(j) > eps)
                break;
            if (near(i, j))
                f(j);
        }
        for (uint32_t p = pos + 1; p < count; ++p)
        {
            const uint16_t j = order[p];
            if (x(j) - x(i) > eps)
                break;
            if (near(i, j))
                f(j);
        }
    }

    bool isCore(uint16_t i) const
    {
        // With min_points 3, a point needs two neighbours if it counts itself and three if it does
        // not.
        uint32_t n = config.count_self ? 1 : 0;
        forNeighbours(i, [&n](uint16_t) { ++n; });
        return n >= config.min_points;
    }

    void run(const int16_t* pts, uint16_t n, uint16_t* labels)
    {
        points = pts;
        count = n;
        for (uint16_t i = 0; i < n; ++i)
            order[i] = i;
        // Ties in x fall back to the index, which makes the order, and so the visiting sequence,
        // the same on every run.
        std::sort(order.data(), order.data() + n,
                  [this](uint16_t a, uint16_t b) { return x(a) != x(b) ? x(a) < x(b) : a < b; });
        // The inverse of order: if order[2] is 7, rankOf[7] is 2. forNeighbours starts its scans
        // from it.
        for (uint16_t p = 0; p < n; ++p)
            rankOf[order[p]] = p;
        for (uint16_t i = 0; i < n; ++i)
        {
            labels[i] = kUnvisited;
            queued[i] = 0;
        }
        // Cluster numbers start at 1 because 0 stands for noise.
        uint16_t cluster = 0;
        for (uint16_t i = 0; i < n; ++i)
        {
            if (labels[i] != kUnvisited)
                continue;
            if (!isCore(i))
            {
                labels[i] = 0; // noise unless a cluster reaches it later
                continue;
            }
            ++cluster;
            // The queue restarts for each cluster, but queued is kept for the whole run. A point
            // is therefore queued at most once, and tail cannot pass n.
            uint32_t head = 0, tail = 0;
            labels[i] = cluster;
            queue[tail++] = i;
            queued[i] = 1;
            while (head < tail)
            {
                const uint16_t p = queue[head++];
                if (p != i && !isCore(p))
                    continue; // border point: does not expand
                forNeighbours(p,
                              [&](uint16_t q)
                              {
                                  // Noise can still be claimed, but a label from an earlier
                                  // cluster stays. Take x = 0, 1, 2 with epsilon 1, min_points 2
                                  // and count_self off: point 0 has one neighbour and becomes
                                  // noise, then point 1 is core and pulls both others into cluster
                                  // 1.
                                  if (labels[q] == kUnvisited || labels[q] == 0)
                                      labels[q] = cluster;
                                  if (!queued[q] && labels[q] == cluster)
                                  {
                                      queued[q] = 1;
                                      queue[tail++] = q;
                                  }
                              });
            }
        }
    }
};

extern "C"
{

    qdx_DBSCAN_s* qdx_dbscan_create(const qdx_DBSCAN_Config_t* config)
    {
        QDX_REQUIRE_OR(config != nullptr, QDX_ERROR_NULL_POINTER, nullptr);
        qdx_DBSCAN_s* handle = qdx::newHandle<qdx_DBSCAN_s>();
        if (handle == nullptr)
            return nullptr;
        if (!handle->init(*config))
        {
            qdx::deleteHandle(handle);
            return nullptr;
        }
        return handle;
    }

    void qdx_dbscan_destroy(qdx_DBSCAN_s* handle)
    {
        qdx::deleteHandle(handle);
    }

    void qdx_dbscan_run(qdx_DBSCAN_s* handle, const int16_t* points, uint16_t count, uint16_t* labels)
    {
        QDX_REQUIRE(handle != nullptr, QDX_ERROR_NULL_POINTER);
        // Tested before the arrays, so an empty run may pass null for both and records no error.
        if (count == 0)
            return;
        QDX_REQUIRE(points != nullptr && labels != nullptr, QDX_ERROR_NULL_POINTER);
        handle->run(points, count, labels);
    }

} // extern "C"
