// Parameter estimation: one measurement (range, angle, radial speed,
// detection strength) per DBSCAN cluster of a frame.
#include <cmath>
#include <cstddef>
#include <limits>

#include "Access.h"
#include "DopplerBand.h"
#include "ErrorReport.h"
#include "qdx/angle_capon.h"
#include "qdx/cube.h"
#include "qdx/matrix.h"
#include "qdx/memory.h"
#include "qdx/radar_segmentation.h"
#include "qdx/vector.h"

using segtrack::at;

// The offsets pin the binary layout that callers fill in: a field that is added, moved or resized
// stops the build here instead of shifting the values read by create.
static_assert(offsetof(qdx_ParamEstimation_Config_t, num_chirps) == 12, "record layout");
static_assert(offsetof(qdx_ParamEstimation_Config_t, capon_diagonal_loading) == 16, "record layout");
static_assert(offsetof(qdx_ParamEstimation_Config_t, max_clusters) == 22, "record layout");
static_assert(offsetof(qdx_ParamEstimation_Config_t, num_beams) == 24, "record layout");
static_assert(offsetof(qdx_ParamEstimation_Config_t, min_angle_deg) == 28, "record layout");
static_assert(offsetof(qdx_ParamEstimation_Config_t, antenna_spacing) == 36, "record layout");
static_assert(sizeof(qdx_ParamEstimation_Config_t) == 40, "record layout");

// Create copies the settings it needs, so the configuration record is not needed afterwards. The
// handle owns capon and band.
struct qdx_ParamEstimation_s
{
    uint8_t max_clusters;
    float range_resolution_m;
    float doppler_bin_width_hz;
    float half_wavelength_m;
    uint8_t num_beams;
    float min_angle_deg;
    float max_angle_deg;
    qdx_AngleCapon_s* capon;
    segtrack::DopplerBand band;
};

namespace
{

// NaN fails every ordered comparison, so a test such as !(range <= max_range_m) in the
// segmentation pipeline drops a cluster without a measurement.
constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();

void write_cluster(qdx_ParamEstimation_Result_t* result, uint32_t k, float range, float angle, float speed,
                   float strength)
{
    at(result->range_m, k) = range;
    at(result->angle_deg, k) = angle;
    at(result->speed_mps, k) = speed;
    at(result->strength, k) = strength;
}

// The middle column is speed zero and columns above it count as negative speeds. With 64 columns,
// 30 Hz per bin and a half wavelength of 0.0025 m, column 34 gives 2 x -30 x 0.0025 = -0.15 m/s.
float speed_of(const qdx_ParamEstimation_s* handle, const qdx_Cube_C_s* spectrum, uint32_t d)
{
    const auto middle = static_cast<float>(spectrum->cols / 2);
    return (static_cast<float>(d) - middle) * -handle->doppler_bin_width_hz * handle->half_wavelength_m;
}

// Called with max_clusters rather than the frame's count, so the result is known to be large
// enough before any labels are read.
bool result_holds(const qdx_ParamEstimation_Result_t* result, uint32_t n)
{
    const qdx_Vector_R_s* vectors[] = {result->range_m, result->angle_deg, result->speed_mps,
                                       result->strength};
    for (const qdx_Vector_R_s* v : vectors)
    {
        if (v == nullptr || v->len < n)
            return false;
    }
    return true;
}

// With two antennas, Capon on the rows of a cluster that shares its range
// with someone at another angle answers with the other person's angle. When
// the Capon beam is none of the cluster's own beams, the cluster's strongest
// detection gives the beam instead.
void own_beam(const qdx_ParamEstimation_s* handle, const qdx_Matrix_R_s* detections,
              const qdx_Matrix_R_s* pairs, const qdx_Vector_R_s* labels, float label, uint32_t* beam,
              float* angle)
{
    // A start of -1 lets a detection of zero win, while a cell outside the matrix, also given -1,
    // cannot.
    float strongest = -1.0f;
    uint32_t strongest_beam = *beam;
    for (uint32_t i = 0; i < labels->len; ++i)
    {
        if (at(labels, i) != label)
            continue;
        // These conversions rely on pairs_are_cells having passed: a negative or NaN value has no
        // defined unsigned value.
        const auto r = static_cast<uint32_t>(at(pairs, i, 0));
        const auto b = static_cast<uint32_t>(at(pairs, i, 1));
        // Capon's beam is one of the cluster's own, so beam and angle stay as they came in.
        if (b == *beam)
            return;
        const float v = r < detections->rows && b < detections->cols ? at(detections, r, b) : -1.0f;
        if (v > strongest)
        {
            strongest = v;
            strongest_beam = b;
        }
    }
    // Beams are spaced evenly with both limits included, hence the division by num_beams - 1 and
    // the need for two beams. With 29 beams from -56 to 56 degrees the step is 4, so beam 16 lies
    // at -56 + 64 = 8 degrees.
    if (strongest < 0.0f || handle->num_beams < 2)
        return;
    *beam = strongest_beam;
    *angle = handle->min_angle_deg + static_cast<float>(strongest_beam) *
                                         (handle->max_angle_deg - handle->min_angle_deg) /
                                         static_cast<float>(handle->num_beams - 1);
}

// The pairs of labelled clusters are cells of the detection matrix: a range
// bin and a beam, each a whole number inside it. Anything else (negative, NaN,
// huge, fractional) cannot be turned into an index.
bool pairs_are_cells(const qdx_Matrix_R_s* detections, const qdx_Matrix_R_s* pairs,
                     const qdx_Vector_R_s* labels, uint32_t k_count)
{
    const float limits[2] = {static_cast<float>(detections->rows), static_cast<float>(detections->cols)};
    for (uint32_t i = 0; i < labels->len; ++i)
    {
        const float label = at(labels, i);
        // Pairs with label 0, a NaN or a fractional label are passed over, whatever they hold,
        // since later loops compare with whole labels from 1 to k_count.
        if (!(label >= 1.0f && label <= static_cast<float>(k_count)) || label != std::floor(label))
            continue; // no cluster reads this pair
        for (uint32_t c = 0; c < 2; ++c)
        {
            const float v = at(pairs, i, c);
            // With 64 rows, 63 passes while 64, 2.5 and NaN are refused.
            if (!(v >= 0.0f && v < limits[c]) || v != std::floor(v))
                return false;
        }
    }
    return true;
}

} // namespace

// Exported functions (C linkage from their declarations in the header).

qdx_ParamEstimation_s* qdx_paramestimation_create(const qdx_ParamEstimation_Config_t* config)
{
    if (config == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_NULL_POINTER);
        return nullptr;
    }
    // No constructor runs on this memory, so band starts as zero bytes, and destroy may meet it in
    // that state when the Capon stage cannot be made.
    auto* handle = static_cast<qdx_ParamEstimation_s*>(qdx_mem_calloc(1, sizeof(qdx_ParamEstimation_s)));
    if (handle == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_ALLOCATION);
        return nullptr;
    }
    handle->max_clusters = config->max_clusters;
    handle->range_resolution_m = config->range_resolution_m;
    handle->doppler_bin_width_hz = config->doppler_bin_width_hz;
    handle->half_wavelength_m = config->half_wavelength_m;
    handle->num_beams = config->num_beams;
    handle->min_angle_deg = config->min_angle_deg;
    handle->max_angle_deg = config->max_angle_deg;
    qdx_AngleCapon_Config_t capon = {};
    capon.num_range_bins = config->capon_range_bins;
    capon.include_zero_doppler = config->capon_zero_doppler;
    capon.num_chirps = config->num_chirps;
    capon.diagonal_loading = config->capon_diagonal_loading;
    capon.num_antennas = config->num_antennas;
    // Beam count and angle limits must equal those kept in the handle: own_beam turns a beam index
    // into degrees on the same grid.
    capon.num_beams = config->num_beams;
    capon.min_angle_deg = config->min_angle_deg;
    capon.max_angle_deg = config->max_angle_deg;
    capon.antenna_spacing = config->antenna_spacing;
    if (!SEGTRACK_CREATE(handle->capon, qdx_anglecapon_create(&capon)) ||
        !handle->band.create(config->capon_range_bins, config->num_chirps, config->num_antennas))
    {
        qdx_paramestimation_destroy(handle);
        return nullptr;
    }
    return handle;
}

void qdx_paramestimation_destroy(qdx_ParamEstimation_s* handle)
{
    if (handle == nullptr)
    {
        return;
    }
    qdx_anglecapon_destroy(handle->capon);
    handle->band.destroy();
    qdx_mem_free(handle);
}

// Label k + 1 is written to entry k of the result. Refusals before the loop leave the result
// untouched, but an error inside it comes after num_clusters is set and some entries are written,
// so the caller must go by the error and not by the count.
void qdx_paramestimation_run(qdx_ParamEstimation_s* handle, const qdx_Matrix_R_s* detections,
                             const qdx_Matrix_R_s* pairs, const qdx_Vector_R_s* labels,
                             const qdx_Cube_C_s* rx_spectrum, qdx_ParamEstimation_Result_t* result)
{
    if (handle == nullptr || detections == nullptr || pairs == nullptr || labels == nullptr ||
        rx_spectrum == nullptr || result == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_NULL_POINTER);
        return;
    }
    // There may be fewer labels than pairs; the pairs past the last label are ignored.
    if (pairs->cols < 2 || labels->len > pairs->rows || rx_spectrum->slices == 0 ||
        !result_holds(result, handle->max_clusters))
    {
        SEGTRACK_ERROR(QDX_ERROR_NUMERICAL);
        return;
    }
    uint32_t k_count = 0;
    if (labels->len > 0)
    {
        // The highest label is taken as the number of clusters, so a number missing in between
        // still gets its entry, filled with NaN.
        k_count = segtrack::label_low_byte(std::fabs(qdx_vec_maxabs_r(labels, nullptr)));
    }
    // This bound keeps the writes within the vectors checked above, and the count within the 8
    // bits of num_clusters.
    if (k_count > handle->max_clusters)
    {
        SEGTRACK_ERROR(QDX_ERROR_TOO_MANY_ITEMS);
        return;
    }
    // Must follow the count, which tells which labels matter, and precede own_beam, which indexes
    // with the pairs.
    if (!pairs_are_cells(detections, pairs, labels, k_count))
    {
        SEGTRACK_ERROR(QDX_ERROR_DOMAIN);
        return;
    }
    result->num_clusters = static_cast<uint8_t>(k_count);
    // The row found below indexes both the detections and the spectrum, so the smaller of the two
    // limits it.
    const uint32_t rows = detections->rows < rx_spectrum->rows ? detections->rows : rx_spectrum->rows;
    for (uint32_t k = 0; k < k_count; ++k)
    {
        const auto label = static_cast<float>(k + 1);
        double sum = 0.0;
        uint32_t members = 0;
        for (uint32_t i = 0; i < labels->len; ++i)
        {
            if (at(labels, i) == label)
            {
                sum += at(pairs, i, 0);
                ++members;
            }
        }
        // A cluster whose pairs all lost their labels, or that lies outside the
        // spectrum, has no measurement.
        const double mean = members > 0 ? sum / members : -1.0;
        // The mean of -1 for a cluster without members ends here as well.
        if (!(mean >= 0.0) || mean >= rows)
        {
            write_cluster(result, k, kNoValue, kNoValue, kNoValue, kNoValue);
            continue;
        }
        // Members in rows 10, 11 and 11 have the mean 10.67 and give row 10.
        const auto r = static_cast<uint32_t>(std::floor(mean));
        // One Doppler peak serves both angle and speed, so the two describe the same echo.
        const uint32_t peak = segtrack::doppler_peak(rx_spectrum, r);
        uint32_t beam = 0;
        float angle = 0.0f;
        if (!SEGTRACK_STEP(angle = handle->band.angle(handle->capon, rx_spectrum, r, peak, &beam)))
        {
            return;
        }
        // Has to run before the strength is read, as it may replace the beam.
        own_beam(handle, detections, pairs, labels, label, &beam, &angle);
        // The row is a mean, so this cell need not be one of the cluster's own pairs.
        const float strength = beam < detections->cols ? at(detections, r, beam) : kNoValue;
        const float speed = speed_of(handle, rx_spectrum, peak);
        // Row 0 lies one resolution step away, not at zero: at 0.15 m per row, row 10 gives 11 x
        // 0.15 = 1.65 m.
        write_cluster(result, k, static_cast<float>(r + 1) * handle->range_resolution_m, angle, speed,
                      strength);
    }
}
