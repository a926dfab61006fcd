// Vital-sign check of static tracks: over a window of frames the Doppler
// spectra of three range bins at the track are collected; a bin whose summed
// spectrum shows no peak holds no living body.
#include <algorithm>
#include <cmath>

#include "Access.h"
#include "ErrorReport.h"
#include "Tracker.h"
#include "qdx/cube.h"
#include "qdx/matrix.h"
#include "qdx/memory.h"
#include "qdx/radar_segmentation.h"
#include "qdx/vector.h"

using segtrack::at;

namespace
{
constexpr float kPeakThresholdFactor = 3.0f;
constexpr uint32_t kMaxPeaks = 20;
// Breathing and a sitting body's sway stay within 2 Doppler bins of zero
// (about 0.15 m/s at the default chirp rate); a peak farther out is someone
// else walking through the watched range bins.
constexpr uint32_t kVitalDopplerBins = 2;
// With two antennas an echo from the track's angle psi adds in phase in the
// sum beam (s0 + w s1) and cancels in the difference beam (s0 - w s1); the
// difference reaches half the sum about 15 degrees off psi in front of the
// board. A Doppler cell whose difference is larger came from elsewhere.
constexpr float kOffAngleRatio = 0.5f;
constexpr float kPi = 3.14159265358979323846f;
} // namespace

struct qdx_VitalProcess_s
{
    qdx_VitalProcess_Config_t config;
    float peak_threshold_factor;
    uint32_t max_peaks;
    uint32_t peaks[kMaxPeaks];
    qdx_Vector_R_s* accumulator; // one value per Doppler bin
    qdx_Vector_R_s* scores;      // one value per watched bin
    // The second antenna's Rx spectrum of this run, or null.
    const qdx_Matrix_C_s* second_rx;
};

namespace
{

// 1-based range bins starting at the track's range bin, kept inside the
// spectrum's rows so that a drifting track never reads past it.
void choose_bins(const qdx_VitalProcess_s* handle, qdx_Track_s* track, uint32_t rows)
{
    const uint32_t count = handle->config.num_bins;
    const float e = std::hypot(at(track->state, 0), at(track->state, 1));
    const float start = std::max(static_cast<float>(count) - 1.0f, e / handle->config.range_resolution_m) -
                        std::floor(static_cast<float>(count) / 2.0f);
    float first = std::floor(start + 1.00001f);
    // Shift the group down when it would reach past the last row.
    const float last_first = static_cast<float>(rows) - static_cast<float>(count) + 1.0f;
    if (!(first <= last_first))
        first = last_first;
    if (!(first >= 1.0f))
        first = 1.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        at(track->vital_bins, i) = std::min(first + static_cast<float>(i), static_cast<float>(rows));
    }
}

float score_bin(qdx_VitalProcess_s* handle, const qdx_Track_s* track, uint32_t bin)
{
    const uint32_t columns = handle->accumulator->len;
    const uint32_t window = handle->config.window;
    for (uint32_t c = 0; c < columns; ++c)
    {
        float sum = 0.0f;
        for (uint32_t s = 0; s < window; ++s)
            sum += qdx_complex_abs(at(track->vital_store, bin, c, s));
        at(handle->accumulator, c) = sum;
    }
    const float threshold = qdx_vec_mean_r(handle->accumulator) * handle->peak_threshold_factor;
    const uint32_t found =
        qdx_vec_local_maxima(handle->accumulator, handle->max_peaks, handle->peaks, threshold);
    const uint32_t zero = columns / 2;
    uint32_t peaks = 0;
    float highest = 0.0f;
    for (uint32_t i = 0; i < found; ++i)
    {
        const uint32_t c = handle->peaks[i];
        if ((c > zero ? c - zero : zero - c) > kVitalDopplerBins)
            continue;
        ++peaks;
        highest = std::max(highest, at(handle->accumulator, c));
    }
    const float score = static_cast<float>(peaks) * highest;
    qdx_vec_clear_r(handle->accumulator);
    return score;
}

} // namespace

// Exported functions (C linkage from their declarations in the header).

qdx_VitalProcess_s* qdx_vitalprocess_create(const qdx_VitalProcess_Config_t* config)
{
    if (config == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_NULL_POINTER);
        return nullptr;
    }
    if (config->window == 0 || config->num_bins == 0 || config->num_chirps < 3 ||
        !(config->range_resolution_m > 0.0f))
    {
        SEGTRACK_ERROR(QDX_ERROR_INVALID_CONFIG);
        return nullptr;
    }
    auto* handle = static_cast<qdx_VitalProcess_s*>(qdx_mem_calloc(1, sizeof(qdx_VitalProcess_s)));
    if (handle == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_ALLOCATION);
        return nullptr;
    }
    handle->config = *config;
    handle->peak_threshold_factor = kPeakThresholdFactor;
    handle->max_peaks = kMaxPeaks;
    if (!SEGTRACK_CREATE(handle->accumulator, qdx_vec_create_r(config->num_chirps)) ||
        !SEGTRACK_CREATE(handle->scores, qdx_vec_create_r(config->num_bins)))
    {
        qdx_vitalprocess_destroy(handle);
        return nullptr;
    }
    return handle;
}

void qdx_vitalprocess_destroy(qdx_VitalProcess_s* handle)
{
    if (handle == nullptr)
    {
        return;
    }
    qdx_vec_destroy_r(handle->accumulator);
    qdx_vec_destroy_r(handle->scores);
    qdx_mem_free(handle);
}

void vitalprocess_run_at_angle(qdx_VitalProcess_s* handle, qdx_Track_s* track, uint32_t* num_active,
                               uint32_t frame_index, int32_t frame_counter, const qdx_Matrix_C_s* rx_spectrum,
                               const qdx_Matrix_C_s* second_rx)
{
    if (handle != nullptr)
        handle->second_rx = second_rx;
    qdx_vitalprocess_run(handle, track, num_active, frame_index, frame_counter, rx_spectrum);
    if (handle != nullptr)
        handle->second_rx = nullptr;
}

void qdx_vitalprocess_run(qdx_VitalProcess_s* handle, qdx_Track_s* track, uint32_t* num_active,
                          uint32_t frame_index, int32_t frame_counter, const qdx_Matrix_C_s* rx_spectrum)
{
    if (handle == nullptr || track == nullptr || num_active == nullptr || rx_spectrum == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_NULL_POINTER);
        return;
    }
    if (track->vital_mode == 0)
    {
        return;
    }
    const qdx_VitalProcess_Config_t& cfg = handle->config;
    if (frame_index < 1 || frame_index > cfg.window)
    {
        SEGTRACK_ERROR(QDX_ERROR_DOMAIN);
        return;
    }
    if (track->state == nullptr || track->vital_bins == nullptr || track->vital_store == nullptr ||
        track->vital_bins->len != cfg.num_bins || track->vital_store->rows != cfg.num_bins ||
        track->vital_store->cols != cfg.num_chirps || track->vital_store->slices != cfg.window ||
        rx_spectrum->cols != cfg.num_chirps || rx_spectrum->rows == 0)
    {
        SEGTRACK_ERROR(QDX_ERROR_NUMERICAL);
        return;
    }

    if (frame_index < 2)
    {
        choose_bins(handle, track, rx_spectrum->rows);
    }
    const qdx_Matrix_C_s* second_rx = handle->second_rx;
    const bool steered =
        second_rx != nullptr && second_rx->rows == rx_spectrum->rows && second_rx->cols == rx_spectrum->cols;
    const float phase = kPi * std::sin(at(track->state, 3));
    const qdx_Complex_t w{std::cos(phase), std::sin(phase)};
    for (uint32_t i = 0; i < cfg.num_bins; ++i)
    {
        const auto row = static_cast<uint32_t>(at(track->vital_bins, i)) - 1;
        for (uint32_t c = 0; c < cfg.num_chirps; ++c)
        {
            qdx_Complex_t v = row < rx_spectrum->rows ? at(rx_spectrum, row, c) : qdx_Complex_t{0.0f, 0.0f};
            if (steered && row < rx_spectrum->rows)
            {
                const qdx_Complex_t s1 = at(second_rx, row, c);
                const qdx_Complex_t ws1{w.re * s1.re - w.im * s1.im, w.re * s1.im + w.im * s1.re};
                const qdx_Complex_t sum{0.5f * (v.re + ws1.re), 0.5f * (v.im + ws1.im)};
                const qdx_Complex_t difference{0.5f * (v.re - ws1.re), 0.5f * (v.im - ws1.im)};
                const bool from_psi = qdx_complex_abs(difference) <= kOffAngleRatio * qdx_complex_abs(sum);
                v = from_psi ? sum : qdx_Complex_t{0.0f, 0.0f};
            }
            at(track->vital_store, i, c, frame_index - 1) = v;
        }
    }
    if (frame_index != cfg.window)
    {
        return;
    }

    for (uint32_t i = 0; i < cfg.num_bins; ++i)
        at(handle->scores, i) = score_bin(handle, track, i);
    if (qdx_vec_sum_r(handle->scores) == 0.0f)
    {
        if (track->owner == nullptr && track->active != 0 && *num_active > 0)
        {
            // A track outside any vector is counted by the caller alone.
            *num_active -= 1;
        }
        qdx_track_clear(track);
        return;
    }
    uint32_t best = 0;
    qdx_vec_max_r(handle->scores, &best);
    const float r = at(track->vital_bins, best) * cfg.range_resolution_m;
    const float psi = at(track->state, 3);
    at(track->state, 0) = std::cos(psi) * r;
    at(track->state, 1) = std::sin(psi) * r;
    track->hits += cfg.window;
    track->vital_assoc_count = 0;
    track->misses /= 2 * cfg.window;
    // The next frame is frame 1 of the new window, so its bins are chosen
    // afresh around the position just set.
    track->reference_frame = frame_counter + 1;
    qdx_cube_clear_c(track->vital_store);
}
