// Ordered-statistic CFAR along the rows of each column.
#include "qdx/oscfar.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "check.h"
#include "container_ops.h"
#include "handle.h"

// Pins the configuration layout, so a moved or resized field stops the build.
static_assert(offsetof(qdx_OSCFAR_Config_t, order_statistic) == 4, "layout");
static_assert(offsetof(qdx_OSCFAR_Config_t, threshold_factor) == 12, "layout");
static_assert(sizeof(qdx_OSCFAR_Config_t) == 16, "layout");

struct qdx_OSCFAR_s
{
    qdx_OSCFAR_Config_t config{};
    float powerFactor = 0.0f; // the factor is a ratio of magnitudes; the maps hold powers
    // Scratch space that detect overwrites for each cell, although it is const; one handle must
    // not run on two threads at once.
    qdx::Buffer<float> training;

    bool init(const qdx_OSCFAR_Config_t& cfg)
    {
        config = cfg;
        QDX_REQUIRE_OR(cfg.num_training_cells > 0 && std::isfinite(cfg.order_statistic) &&
                           cfg.order_statistic >= 0.0f && cfg.order_statistic <= 1.0f &&
                           std::isfinite(cfg.threshold_factor) && cfg.threshold_factor >= 0.0f &&
                           std::isfinite(cfg.min_level),
                       QDX_ERROR_INVALID_CONFIG, false);
        // Magnitudes become powers by squaring: a factor of 3 is applied as 9.
        powerFactor = cfg.threshold_factor * cfg.threshold_factor;
        // Room for num_training_cells on each side of the tested cell.
        return training.allocate(2 * size_t(cfg.num_training_cells));
    }

    // Returns the cell's own power when it is detected and 0 otherwise.
    float detect(const qdx_Matrix_R_s& map, uint32_t r, uint32_t c) const
    {
        const uint32_t t = config.num_training_cells, g = config.num_guard_cells;
        float* cells = training.data();
        uint32_t n = 0;
        for (uint32_t i = 1; i <= t; ++i)
        {
            // Skips the guard cells: with g = 2 the nearest training cell is 3 rows away. The
            // 64-bit sum cannot wrap.
            const uint64_t below = uint64_t(g) + i;
            // Cells beyond the first or last row are dropped, not replaced, so n shrinks near the
            // edges and the rank below follows it.
            if (below <= r)
                cells[n++] = qdx::at(map, r - below, c);
            if (r + below < map.rows)
                cells[n++] = qdx::at(map, r + below, c);
        }
        if (n == 0)
            return 0.0f;
        // The rank counts from 1: 0.75 of 10 cells gives ceil(7.5) = 8, the eighth smallest. A
        // statistic of 0 is raised to rank 1, the minimum.
        uint32_t k = uint32_t(std::ceil(double(config.order_statistic) * n));
        k = k < 1 ? 1 : (k > n ? n : k);
        // Puts just the wanted rank in place, which costs less than a full sort; the order of the
        // rest does not matter.
        std::nth_element(cells, cells + (k - 1), cells + n);
        const float level = cells[k - 1];
        const float x = qdx::at(map, r, c);
        // Both comparisons are strict, so a cell equal to its threshold is not detected.
        return x > powerFactor * level && x > config.min_level ? x : 0.0f;
    }
};

extern "C"
{

    qdx_OSCFAR_s* qdx_oscfar_create(const qdx_OSCFAR_Config_t* config)
    {
        QDX_REQUIRE_OR(config != nullptr, QDX_ERROR_NULL_POINTER, nullptr);
        qdx_OSCFAR_s* handle = qdx::newHandle<qdx_OSCFAR_s>();
        if (handle == nullptr)
            return nullptr;
        // The handle exists before its configuration is checked, so a refusal must delete it.
        if (!handle->init(*config))
        {
            qdx::deleteHandle(handle);
            return nullptr;
        }
        return handle;
    }

    void qdx_oscfar_destroy(qdx_OSCFAR_s* handle)
    {
        qdx::deleteHandle(handle);
    }

    void qdx_oscfar_run(qdx_OSCFAR_s* handle, const qdx_Matrix_R_s* map, qdx_Matrix_R_s* detections)
    {
        QDX_REQUIRE(handle != nullptr && qdx::matUsable(map) && qdx::matUsable(detections),
                    QDX_ERROR_NULL_POINTER);
        QDX_REQUIRE(qdx::sameShape(*map, *detections), QDX_ERROR_NUMERICAL);
        // detect reads rows above the current one, which would already hold results if the
        // matrices shared storage.
        QDX_REQUIRE(!qdx::overlaps(*map, *detections), QDX_ERROR_DOMAIN);
        for (uint32_t c = 0; c < map->cols; ++c)
            for (uint32_t r = 0; r < map->rows; ++r)
                qdx::at(*detections, r, c) = handle->detect(*map, r, c);
    }

} // extern "C"
