// Segmentation pipeline: one FMCW frame in, segment occupancy and tracked
// targets out. Also the configuration defaults of the library.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Access.h"
#include "DopplerBand.h"
#include "ErrorReport.h"
#include "PeakPosition.h"
#include "PhaseAngle.h"
#include "Segmentation.h"
#include "Tracker.h"
#include "qdx/cube.h"
#include "qdx/device.h"
#include "qdx/matrix.h"
#include "qdx/memory.h"
#include "qdx/radar_segmentation.h"
#include "qdx/vector.h"

using segtrack::at;

namespace
{

constexpr float kSpeedOfLight = 300000000.0f;
constexpr uint32_t kBeams = 29;
constexpr uint32_t kMaps = 3;
constexpr uint32_t kAntennas = 2; // Rx antennas 1 and 3 of the default mask
constexpr float kMinAngleDeg = -56.0f;
constexpr float kMaxAngleDeg = 56.0f;
constexpr float kAntennaSpacing = 0.5f; // wavelengths
constexpr uint32_t kMeasurementRows = 8;
constexpr uint32_t kMeasurementCols = 6;
constexpr uint32_t kTrackWindow = 40;
// The frame period the pipeline runs at (the frame repetition time of the
// default device configuration), and the tracker's time step: a step longer
// than the frames' spacing puts every walker's track ahead of him, by a
// tenth of a metre at walking speed once the filter has settled, short of
// someone approaching and beyond someone walking away.
constexpr float kFramePeriodS = 0.1f;
constexpr uint32_t kOutputCols = 4;
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

float level_value(uint32_t level, float high, float medium, float low)
{
    return level == QDX_SEGMENTATION_LEVEL_HIGH ? high : level == QDX_SEGMENTATION_LEVEL_LOW ? low : medium;
}

bool is_positive_finite(float v)
{
    return std::isfinite(v) && v > 0.0f;
}

// Segment widths of at least 0 degrees that add up to a field of view; a NaN
// or negative width put every angle outside every segment.
bool segments_are_valid(const qdx_Vector_R_s* segments)
{
    float sum = 0.0f;
    for (uint32_t s = 0; s < segments->len; ++s)
    {
        const float width = at(segments, s);
        if (!std::isfinite(width) || width < 0.0f)
            return false;
        sum += width;
    }
    return is_positive_finite(sum);
}

// A NaN or non-positive maximum range let no measurement through.
bool config_is_valid(const qdx_Segmentation_Config_t& c)
{
    return c.num_samples_per_chirp >= 2 && c.num_chirps_per_frame >= 2 &&
           is_positive_finite(c.bandwidth_hz) && is_positive_finite(c.chirp_repetition_time_s) &&
           is_positive_finite(c.center_frequency_hz) && c.max_detection_range_m > 0.0f &&
           segments_are_valid(c.segments_degrees);
}

qdx_PPFFT_Config_t fft_stage(uint32_t type, uint32_t size, uint32_t window, float attenuation_db)
{
    qdx_PPFFT_Config_t f = {};
    f.fft_type = type;
    f.fft_size = size;
    f.mean_removal = 0;
    f.window.type = window;
    f.window.size = size;
    f.window.attenuation_db = attenuation_db;
    f.window.scale = 2.0f;
    f.is_normalized_window = 0;
    return f;
}

qdx_RAI_Config_t rai_record(const qdx_Segmentation_s& h)
{
    qdx_RAI_Config_t r = {};
    r.rdm_config.threshold = 0.0f;
    r.rdm_config.output_scale_type = QDX_MATH_SCALE_TYPE_LINEAR;
    r.rdm_config.range_fft_config =
        fft_stage(QDX_MATH_FFT_TYPE_R2C, h.num_samples, QDX_MATH_WINDOW_BLACKMAN, 0.0f);
    r.rdm_config.doppler_fft_config =
        fft_stage(QDX_MATH_FFT_TYPE_C2C, h.num_chirps, QDX_MATH_WINDOW_CHEBYSHEV, 100.0f);
    r.static_target_removal_factor = h.removal_factor;
    r.num_beams = kBeams;
    r.num_antennas = kAntennas;
    r.min_angle_deg = kMinAngleDeg;
    r.max_angle_deg = kMaxAngleDeg;
    r.antenna_spacing = kAntennaSpacing;
    r.num_maps = kMaps;
    r.doppler_guard_bins = 2;
    return r;
}

qdx_OSCFAR_Config_t oscfar_record(const qdx_Segmentation_s& h)
{
    qdx_OSCFAR_Config_t r = {};
    r.num_training_cells = 5;
    r.num_guard_cells = 1;
    // The median of the 10 training cells: people 0.6 m apart in range each
    // fill two cells of their neighbours' windows, so a neighbour on each
    // side is 4 of the 10 cells; the 8th of 10 then lay on a neighbour's
    // peak and hid the person between them.
    r.order_statistic = 0.5f;
    r.min_level = 0.01f;
    r.threshold_factor = h.threshold_factor;
    return r;
}

// The trailing bytes 00 01 00 00: no reserved bits, a point counts itself.
qdx_DBSCAN_Config_t dbscan_record()
{
    qdx_DBSCAN_Config_t r = {};
    r.min_points = 3;
    r.epsilon = 1.0f;
    r.reserved0 = 0;
    r.count_self = 1;
    return r;
}

qdx_ParamEstimation_Config_t params_record(const qdx_Segmentation_s& h)
{
    qdx_ParamEstimation_Config_t r = {};
    r.range_resolution_m = h.range_resolution_m;
    r.doppler_bin_width_hz = h.doppler_bin_width_hz;
    r.half_wavelength_m = h.half_wavelength_m;
    r.num_chirps = static_cast<uint16_t>(h.num_chirps);
    r.capon_diagonal_loading = 0.0f;
    r.capon_range_bins = 5;
    r.capon_zero_doppler = 0;
    r.max_clusters = static_cast<uint8_t>(h.capacity);
    r.num_antennas = kAntennas;
    r.num_beams = kBeams;
    r.min_angle_deg = kMinAngleDeg;
    r.max_angle_deg = kMaxAngleDeg;
    r.antenna_spacing = kAntennaSpacing;
    return r;
}

qdx_Tracker_Config_t tracker_record(const qdx_Segmentation_s& h)
{
    return qdx_Tracker_Config_t{20,
                                5,
                                0.15f,
                                h.capacity,
                                5,
                                8,
                                kMeasurementRows,
                                0.3f,
                                11.344867f,
                                0.99f,
                                0.9f,
                                kFramePeriodS,
                                h.range_resolution_m,
                                1,
                                kTrackWindow,
                                3,
                                3,
                                3,
                                5,
                                7,
                                3,
                                h.num_chirps};
}

bool create_result(qdx_Segmentation_s* h)
{
    if (!SEGTRACK_CREATE(h->result, static_cast<qdx_ParamEstimation_Result_t*>(
                                        qdx_mem_calloc(1, sizeof(qdx_ParamEstimation_Result_t)))))
    {
        return false;
    }
    qdx_ParamEstimation_Result_t* r = h->result;
    return SEGTRACK_CREATE(r->range_m, qdx_vec_create_r(h->capacity)) &&
           SEGTRACK_CREATE(r->angle_deg, qdx_vec_create_r(h->capacity)) &&
           SEGTRACK_CREATE(r->speed_mps, qdx_vec_create_r(h->capacity)) &&
           SEGTRACK_CREATE(r->strength, qdx_vec_create_r(h->capacity));
}

// The range-angle image of the handle's copy of the frame (its chirp means
// removed), its maps brought to the level of normalised frames.
bool range_angle_image(qdx_Segmentation_s* h)
{
    if (!SEGTRACK_STEP(qdx_rai_run_r(h->rai, h->frame_copy, h->rai_out)))
    {
        return false;
    }
    segtrack::frame_level_maps(h->level, h->rai_out);
    return true;
}

// A person's detections are kept only around his own peak. The beams of two
// antennas are wide: he lights up every beam of his range rows, and people a
// few rows apart at different angles joined into one cluster; so a cell below
// kBeamShare of its row's strongest cell is dropped. Along range, the skirt of
// a strong person's range lobe is well above the noise and reaches into his
// neighbours' rows; a cell below kRangeShare of the strongest cell within
// kRangeLobeRows of it in its beam is dropped. Both compare the detections as
// they leave the CFAR (in), the kept cells go to out.
constexpr float kBeamShare = 0.7f;
constexpr float kRangeShare = 0.25f;
constexpr uint32_t kRangeLobeRows = 2;

void keep_main_lobes(const qdx_Matrix_R_s* in, qdx_Matrix_R_s* out)
{
    for (uint32_t r = 0; r < in->rows; ++r)
    {
        float strongest = 0.0f;
        for (uint32_t b = 0; b < in->cols; ++b)
            strongest = std::max(strongest, at(in, r, b));
        const uint32_t first = r > kRangeLobeRows ? r - kRangeLobeRows : 0;
        const uint32_t last = std::min(in->rows - 1, r + kRangeLobeRows);
        for (uint32_t b = 0; b < in->cols; ++b)
        {
            const float v = at(in, r, b);
            float lobe = 0.0f;
            for (uint32_t q = first; q <= last; ++q)
                lobe = std::max(lobe, at(in, q, b));
            at(out, r, b) = v >= kBeamShare * strongest && v >= kRangeShare * lobe ? v : 0.0f;
        }
    }
}

// OS-CFAR per map, weighted by the map's SNR; a frame whose SNRs do not add
// up to a positive number has no detections.
bool detect(qdx_Segmentation_s* h)
{
    const qdx_Vector_R_s* snr = qdx_rai_get_snr(h->rai);
    if (snr == nullptr || snr->len < kMaps)
    {
        SEGTRACK_ERROR(QDX_ERROR_NUMERICAL);
        return false;
    }
    qdx_mat_clear_r(h->accumulated);
    float total = 0.0f;
    for (uint32_t k = 0; k < kMaps; ++k)
    {
        const qdx_Matrix_R_s map = qdx_cube_get_slice_r(h->rai_out, k);
        if (!SEGTRACK_STEP(qdx_oscfar_run(h->oscfar, &map, h->one_map)))
        {
            return false;
        }
        qdx_mat_scale_r(h->one_map, at(snr, k), h->one_map);
        qdx_mat_add_r(h->accumulated, h->one_map, h->accumulated);
        total += at(snr, k);
    }
    if (std::isfinite(total) && total > 0.0f)
    {
        qdx_mat_scale_r(h->accumulated, 1.0f / total, h->accumulated);
        keep_main_lobes(h->accumulated, h->normalised);
    }
    else
    {
        qdx_mat_clear_r(h->normalised);
    }
    return true;
}

// DBSCAN's 16-bit points and labels, one per cell of the map at most; DBSCAN
// counts its points in 16 bits.
bool create_cluster_buffers(qdx_Segmentation_s* h)
{
    h->cluster_capacity = std::max<uint32_t>(1, std::min<uint32_t>(h->pairs->rows, 0xFFFFu));
    const size_t points = h->cluster_capacity;
    return SEGTRACK_CREATE(h->cluster_coords,
                           static_cast<int16_t*>(qdx_mem_alloc(points * 2 * sizeof(int16_t)))) &&
           SEGTRACK_CREATE(h->cluster_labels,
                           static_cast<uint16_t*>(qdx_mem_alloc(points * sizeof(uint16_t))));
}

// Detection pairs, beam by beam, then DBSCAN; returns false on a stage error.
bool cluster(qdx_Segmentation_s* h)
{
    const qdx_Matrix_R_s* det = h->normalised;
    uint32_t count = 0;
    for (uint32_t b = 0; b < det->cols; ++b)
    {
        for (uint32_t r = 0; r < det->rows; ++r)
        {
            const float v = at(det, r, b);
            if (v != 0.0f && !std::isnan(v))
            {
                at(h->pairs, count, 0) = static_cast<float>(r);
                at(h->pairs, count, 1) = static_cast<float>(b);
                ++count;
            }
        }
    }
    for (uint32_t i = count; i < h->pairs->rows; ++i)
    {
        at(h->pairs, i, 0) = 0.0f;
        at(h->pairs, i, 1) = 0.0f;
    }
    const uint32_t points = std::min(count, h->cluster_capacity);
    int16_t* coords = h->cluster_coords;
    uint16_t* labels = h->cluster_labels;
    for (uint32_t i = 0; i < points; ++i)
    {
        coords[2 * i] = static_cast<int16_t>(at(h->pairs, i, 0));
        coords[2 * i + 1] = static_cast<int16_t>(at(h->pairs, i, 1));
    }
    if (!SEGTRACK_STEP(qdx_dbscan_run(h->dbscan, coords, static_cast<uint16_t>(points), labels)))
    {
        return false;
    }
    qdx_vec_clear_r(h->labels);
    const uint32_t kept = points < h->labels->len ? points : h->labels->len;
    for (uint32_t i = 0; i < kept; ++i)
        at(h->labels, i) = static_cast<float>(labels[i]);
    return true;
}

// A person whose detections are split across the beams (beams masked by
// someone else at another range) gives two clusters with the same mean range
// row; their range and speed (one Doppler peak per row) are then identical.
// His echo can also light two neighbouring range rows as two clusters: both
// are placed at the peak between the rows, within a row of each other, at
// one speed and one direction. Measuring him twice would weigh him double in
// the data association, start a second tentative track beside his own that
// delays his confirmation, and take a place that another person needs among
// the 8 measurements. Someone else in the next row at the same speed is told
// apart by his direction.
// Returns the earlier row that measures the same, or rows when none does.
constexpr float kSameEchoDeg = 10.0f;

uint32_t repeated_row(const qdx_Matrix_R_s* measurements, uint32_t rows, float range, float speed,
                      float angle, float row_m)
{
    for (uint32_t j = 0; j < rows; ++j)
    {
        if (at(measurements, j, 1) != speed)
            continue;
        if (at(measurements, j, 0) == range || (std::fabs(at(measurements, j, 0) - range) <= row_m &&
                                                std::fabs(at(measurements, j, 2) - angle) <= kSameEchoDeg))
            return j;
    }
    return rows;
}

bool on_end_beam(float angle_deg)
{
    return std::fabs(angle_deg) >= kMaxAngleDeg - 0.5f;
}

// With two antennas half a wavelength apart, a person beyond the outermost
// beams has an Rx phase near +-pi, which reads the same on both sides: he
// gives a cluster at each end beam, with the same range and speed. A track
// near him on one side tells which is he. Without one, the phase in his
// range row tells his side up to kSureSideDeg (someone walking in at the
// end of the view gets his track as he steps in); beyond it neither cluster
// is measured, since a mirror would start a ghost track at the far end.
constexpr float kMirrorTrackDeg = 30.0f;

constexpr float kMirrorTrackM = 1.0f;

constexpr float kSureSideDeg = 66.0f;

// How far a track's bearing lies from an angle, in degrees.
float degrees_off(const qdx_Track_s& t, float angle_deg)
{
    return std::fabs(at(t.state, 3) * kRadToDeg - angle_deg);
}

// Whether a track lies within kMirrorTrackM of a range.
bool at_range(const qdx_Track_s& t, float range)
{
    return std::fabs(std::hypot(at(t.state, 0), at(t.state, 1)) - range) <= kMirrorTrackM;
}

bool track_near(const qdx_Track_Vector_s* tracks, float range, float angle_deg)
{
    for (uint32_t i = 0; i < tracks->num_slots; ++i)
    {
        const qdx_Track_s& t = tracks->tracks[i];
        if (t.active != 0 && degrees_off(t, angle_deg) <= kMirrorTrackDeg && at_range(t, range))
            return true;
    }
    return false;
}

bool has_mirror(const qdx_ParamEstimation_Result_t* res, uint32_t clusters, uint32_t k)
{
    const float angle = at(res->angle_deg, k);
    if (!on_end_beam(angle))
        return false;
    for (uint32_t j = 0; j < clusters; ++j)
    {
        if (j != k && at(res->range_m, j) == at(res->range_m, k) &&
            at(res->speed_mps, j) == at(res->speed_mps, k) && std::fabs(at(res->angle_deg, j) + angle) < 0.5f)
            return true;
    }
    return false;
}

bool is_the_mirror_side(const qdx_Segmentation_s* h, float range, float angle_deg, float direction_deg)
{
    const auto near = [&](float a)
    { return track_near(h->tracks, range, a) || track_near(h->tracker->tentative, range, a); };
    const bool here = near(angle_deg), there = near(-angle_deg);
    if (!here && !there && std::fabs(direction_deg) <= kSureSideDeg)
        return direction_deg * angle_deg < 0.0f;
    return !(here && !there);
}

// An echo from beyond the edge of the view (someone walking along the side
// wall) is measured, at the outermost beam, only for a walker whose track is
// near it at that end of the view: someone who turns back just beyond it
// keeps his track. Otherwise it is nobody in the view: measured at the
// outermost beam it would read as someone at the end of the view, often at
// the opposite end, and take the track of whoever sits there.
constexpr float kEndBeamTrackDeg = 8.0f;

bool walker_at_the_end_beam(const qdx_Track_Vector_s* tracks, float range, float angle_deg)
{
    for (uint32_t i = 0; i < tracks->num_slots; ++i)
    {
        const qdx_Track_s& t = tracks->tracks[i];
        if (t.active != 0 && t.vital_mode == 0 && degrees_off(t, angle_deg) <= kEndBeamTrackDeg &&
            at_range(t, range))
            return true;
    }
    return false;
}

// Someone at rest near the end of the view who shares his range with
// someone else at rest out beyond it shares one cell of the spectrum with
// him, and the cell's phase reads beyond the edge as often as at him: an
// echo at rest from beyond the edge is measured for any track near it.
bool beyond_the_edge_is_his(const qdx_Track_Vector_s* tracks, float range, float speed, float angle_deg)
{
    return walker_at_the_end_beam(tracks, range, angle_deg) ||
           (speed == 0.0f && track_near(tracks, range, angle_deg));
}

// Someone at rest beyond the far edge of the view, at the range of a sitter,
// reads at this end beam (his phase is near +-pi), like an echo of the
// sitter's own cell: a sitter further in is pulled out to the end beam the
// moment he stops, and then follows the echo. At rest, an echo at the end
// beam is taken only by a track that is there or came to rest there (a
// sitter at the end of the view, whose own echo reads there as often as not,
// even after his shared cell has pulled his track inward), or when no track
// is near it at all. A walker's track lags him by up to 10 degrees as he
// walks across the line of sight at the end of the view.
constexpr float kSlowEchoMps = 0.2f;

constexpr float kAtTheEndBeamDeg = 10.0f;

bool at_rest_at_the_end_beam(const qdx_Segmentation_s* h, float range, float speed, float angle_deg)
{
    if (!on_end_beam(angle_deg) || !(std::fabs(speed) < kSlowEchoMps))
        return false;
    bool near = false;
    for (uint32_t i = 0; i < h->tracks->num_slots; ++i)
    {
        const qdx_Track_s& t = h->tracks->tracks[i];
        if (t.active == 0 || !at_range(t, range))
            continue;
        const float off = degrees_off(t, angle_deg);
        const bool rested_there =
            h->rest[i].known != 0 && std::fabs(h->rest[i].deg - angle_deg) <= kAtTheEndBeamDeg;
        if (off <= kAtTheEndBeamDeg || rested_there)
            return false;
        near = near || off <= kMirrorTrackDeg;
    }
    return near;
}

void add_row(qdx_Matrix_R_s* measurements, uint32_t* m, float range, float speed, float angle)
{
    const float row[kMeasurementCols] = {range, speed, angle, range, angle * kDegToRad, speed};
    for (uint32_t c = 0; c < kMeasurementCols; ++c)
        at(measurements, *m, c) = row[c];
    *m += 1;
}

// The direction of the echo: the phase between the antennas in the cluster's
// own range row (range = (row + 1) x dr), on the Doppler band of the row's
// peak, whose speed the cluster reports, anywhere in front of the board.
// Capon's angle over the rows around it stays where the row holds no echo.
float echo_direction(const qdx_Segmentation_s* h, const qdx_Cube_C_s* rx, float range, float capon_angle)
{
    const long row = std::lround(range / h->range_resolution_m) - 1;
    if (!(row >= 0) || static_cast<unsigned long>(row) >= rx->rows)
        return capon_angle;
    const auto r = static_cast<uint32_t>(row);
    return segtrack::phase_angle_deg(rx, r, segtrack::doppler_peak(rx, r), kAntennaSpacing, -90.0f, 90.0f,
                                     capon_angle);
}

// The range of the cluster's echo between the cells of its range row: the
// cell alone puts someone up to one row short of where he is.
float echo_range(const qdx_Segmentation_s* h, const qdx_Cube_C_s* rx, float range)
{
    const long row = std::lround(range / h->range_resolution_m) - 1;
    if (!(row >= 0) || static_cast<unsigned long>(row) >= rx->rows)
        return range;
    const auto r = static_cast<uint32_t>(row);
    return segtrack::peak_range_m(rx, r, segtrack::doppler_peak(rx, r), h->range_resolution_m, range);
}

// One measurement row per cluster inside the range and the field of view,
// at most as many as the measurement matrix holds; a repeat of an earlier
// row and the mirror of a person beyond the end beams are left out. The
// angle is read from the phase in the cluster's range row, so clusters of
// one row at both end beams (someone just inside the end of the view also
// lights the opposite one) give his angle inside the view either way.
bool measure(qdx_Segmentation_s* h, uint32_t* m)
{
    *m = 0;
    const float largest = h->labels->len > 0 ? qdx_vec_max_r(h->labels, nullptr) : 0.0f;
    const uint32_t k_count = segtrack::label_low_byte(largest);
    if (k_count == 0)
    {
        return true;
    }
    if (!SEGTRACK_STEP(qdx_paramestimation_run(h->params, h->normalised, h->pairs, h->labels,
                                               qdx_rai_get_rx_spectrum(h->rai), h->result)))
    {
        return false;
    }
    const qdx_ParamEstimation_Result_t* res = h->result;
    const qdx_Cube_C_s* rx = qdx_rai_get_rx_spectrum(h->rai);
    const uint32_t clusters = res->num_clusters < h->capacity ? res->num_clusters : h->capacity;
    for (uint32_t k = 0; k < clusters && *m < h->measurements->rows; ++k)
    {
        const float range = at(res->range_m, k);
        const float speed = at(res->speed_mps, k);
        const float direction = echo_direction(h, rx, range, at(res->angle_deg, k));
        if (!(range <= h->max_range_m) ||
            (has_mirror(res, clusters, k) && is_the_mirror_side(h, range, at(res->angle_deg, k), direction)))
            continue;
        const float angle = std::clamp(direction, kMinAngleDeg, kMaxAngleDeg);
        if (!(std::fabs(direction) <= h->fov_deg / 2.0f) &&
            !(std::fabs(angle) <= h->fov_deg / 2.0f &&
              beyond_the_edge_is_his(h->tracks, range, speed, angle)))
            continue;
        if (at_rest_at_the_end_beam(h, range, speed, angle))
            continue;
        const float placed = echo_range(h, rx, range);
        const uint32_t same = repeated_row(h->measurements, *m, placed, speed, angle, h->range_resolution_m);
        if (same < *m)
            continue;
        add_row(h->measurements, m, placed, speed, angle);
    }
    return true;
}

// A confirmed track whose range has passed the maximum detection range can
// no longer be measured (measurements beyond it are not taken) and must not
// be reported: it is ended, so a track that overshoots a person turning back
// at the far end of the room is not reported beyond the range.
// A track whose angle passes the edge of the field of view is held at the
// edge (it must not be reported outside) while it is still measured there
// or has missed fewer than kEdgeMisses frames: someone who turns back just
// beyond the outermost beam is out of sight for a frame or two and keeps
// his track instead of getting a new one on every pass. Beyond that it is
// ended, so nobody who leaves at the side leaves a track behind.
// A still track (vital mode) outside the view is ended at once: there the
// two antennas give no sure angle, so neither its measurements nor the
// vital check's echoes are known to come from it; kept, such a track lives
// on from whoever walks past at either end of the view. One between the
// outermost beam and the edge of the view is put back on that beam:
// measurements there read as the outermost beam, and a sitter at the end of
// the view keeps his track when they pull it a little past it.
constexpr uint32_t kEdgeMisses = 3;

void put_at_angle(qdx_Track_s* t, float psi, float r)
{
    at(t->state, 3) = psi;
    at(t->state, 4) = 0.0f;
    at(t->state, 0) = std::cos(psi) * r;
    at(t->state, 1) = std::sin(psi) * r;
}

// A track's rest bearing follows it while it walks (and from the frame it
// is confirmed); once it slows below walking speed, it stays.
void note_rest_bearings(qdx_Segmentation_s* h)
{
    for (uint32_t i = 0; i < h->tracks->num_slots; ++i)
    {
        const qdx_Track_s& t = h->tracks->tracks[i];
        qdx_Rest_Bearing_s& rest = h->rest[i];
        if (t.active == 0)
            rest.known = 0;
        else if (rest.known == 0 || tracker_track_walks(t))
            rest = qdx_Rest_Bearing_s{at(t.state, 3) * kRadToDeg, 1};
    }
}

void end_tracks_outside_view(qdx_Segmentation_s* h)
{
    const float half_view = h->fov_deg / 2.0f;
    const float edge = std::min(half_view, kMaxAngleDeg) * kDegToRad;
    for (uint32_t i = 0; i < h->tracks->num_slots; ++i)
    {
        qdx_Track_s& t = h->tracks->tracks[i];
        if (t.active == 0)
            continue;
        const float r = std::hypot(at(t.state, 0), at(t.state, 1));
        const float psi = at(t.state, 3);
        const bool inside = std::fabs(psi * kRadToDeg) <= half_view;
        if (!(r <= h->max_range_m) || (t.vital_mode != 0 && !inside))
        {
            qdx_track_clear(&t);
        }
        else if (t.vital_mode != 0 && std::fabs(psi) > edge)
        {
            put_at_angle(&t, psi > 0.0f ? edge : -edge, r);
        }
        else if (!inside)
        {
            if (!std::isfinite(psi) || (t.num_associated == 0 && t.misses >= kEdgeMisses))
            {
                qdx_track_clear(&t);
                continue;
            }
            put_at_angle(&t, psi > 0.0f ? edge : -edge, r);
        }
    }
}

} // namespace

void segmentation_write_outputs(qdx_Segmentation_s* h, qdx_Vector_R_s* segment_output,
                                qdx_Matrix_R_s* track_output)
{
    qdx_vec_clear_r(segment_output);
    qdx_mat_clear_r(track_output);
    uint32_t written = 0;
    for (uint32_t i = 0; i < h->tracks->num_slots && written < h->output_limit; ++i)
    {
        const qdx_Track_s& t = h->tracks->tracks[i];
        if (t.active == 0)
            continue;
        const float angle = at(t.state, 3) * kRadToDeg;
        at(track_output, written, 0) = static_cast<float>(t.id + 1);
        at(track_output, written, 1) = std::hypot(at(t.state, 0), at(t.state, 1));
        at(track_output, written, 2) = angle;
        at(track_output, written, 3) = at(t.state, 2);
        ++written;
        float start = -h->fov_deg / 2.0f;
        for (uint32_t s = 0; s < h->num_segments; ++s)
        {
            const float end = start + at(h->segments, s);
            if (start <= angle && angle < end)
            {
                at(segment_output, s) = 1.0f;
                break;
            }
            start = end;
        }
    }
}

// Three occupied frames switch a segment on, three free ones off again.
void segmentation_apply_hysteresis(qdx_Segmentation_s* h, qdx_Vector_R_s* segment_output)
{
    for (uint32_t s = 0; s < h->num_segments; ++s)
    {
        const float v = at(segment_output, s);
        float& count = at(h->hysteresis_count, s);
        float& previous = at(h->hysteresis_previous, s);
        if (v > 0.0f)
        {
            count += 1.0f;
        }
        else if (v == 0.0f)
        {
            count -= 1.0f;
        }
        else
        {
            SEGTRACK_ERROR(QDX_ERROR_DOMAIN);
        }
        float out = previous;
        if (count <= 0.0f)
        {
            count = 0.0f;
            out = 0.0f;
        }
        else if (count >= 3.0f)
        {
            count = 3.0f;
            out = 1.0f;
        }
        previous = out;
        at(segment_output, s) = out;
    }
}

// Exported functions (C linkage from their declarations in the header).

void qdx_segmentation_config_get_defaults(qdx_Device_Type_t sensor, qdx_Device_Config_t* device_config,
                                          qdx_Segmentation_Config_t* config)
{
    if (device_config == nullptr || config == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_NULL_POINTER);
        return;
    }
    // A C caller may pass any int; in C++ a value outside the enumeration's
    // range must not be loaded as the enum, so the bits are read as an integer.
    uint32_t type = 0;
    static_assert(sizeof(sensor) == sizeof(type), "device type is 32 bits");
    std::memcpy(&type, &sensor, sizeof(type));
    if (type < QDX_DEVICE_TYPE_ZR4310 || type > QDX_DEVICE_TYPE_ZD5200)
    {
        SEGTRACK_ERROR(QDX_ERROR_DOMAIN);
        return;
    }
    qdx_Device_t* device = nullptr;
    if (!SEGTRACK_CREATE(device, qdx_device_create_dummy(type)))
    {
        return;
    }
    uint32_t rx_antennas = 0;
    const bool counted = SEGTRACK_STEP(rx_antennas = qdx_device_get_num_rx_antennas(device));
    qdx_device_destroy(device);
    if (!counted)
    {
        return;
    }
    if (rx_antennas < 3)
    {
        SEGTRACK_ERROR(QDX_ERROR_DEVICE_REQUIREMENT);
        return;
    }
    qdx_Vector_R_s* segments = nullptr;
    if (!SEGTRACK_CREATE(segments, qdx_vec_create_r(3)))
    {
        return;
    }
    qdx_vec_setall_r(segments, 40.0f);

    qdx_Device_Config_t d = {};
    d.sample_rate_hz = 1000000;
    d.rx_mask = 5;
    d.tx_mask = 1;
    d.tx_power_level = 31;
    d.if_gain_db = 33;
    d.lower_frequency_hz = 60020000000ull;
    d.upper_frequency_hz = 61020000000ull;
    d.num_samples_per_chirp = 128;
    d.num_chirps_per_frame = 64;
    d.chirp_repetition_time_s = 0.00050564f;
    d.frame_repetition_time_s = kFramePeriodS;
    d.mimo_mode = 0;
    *device_config = d;

    qdx_Segmentation_Config_t c = {};
    c.num_samples_per_chirp = 128;
    c.num_chirps_per_frame = 64;
    c.bandwidth_hz = qdx_devconf_get_bandwidth(device_config);
    c.chirp_repetition_time_s = 0.00050564f;
    c.center_frequency_hz = qdx_devconf_get_center_frequency(device_config);
    c.max_detection_range_m = 5.0f;
    c.segments_degrees = segments;
    c.detection_sensitivity = QDX_SEGMENTATION_LEVEL_MEDIUM;
    c.static_target_removal = QDX_SEGMENTATION_LEVEL_MEDIUM;
    c.enable_hysteresis = 1;
    c.max_num_tracks = 5;
    *config = c;
}

qdx_Segmentation_s* qdx_segmentation_create(const qdx_Segmentation_Config_t* config)
{
    if (config == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_NULL_POINTER);
        return nullptr;
    }
    if (config->segments_degrees == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_NULL_POINTER);
        return nullptr;
    }
    const uint32_t capacity = config->max_num_tracks < 127 ? 127u : (config->max_num_tracks & 0xFFu);
    if (!config_is_valid(*config) || config->segments_degrees->len == 0 || capacity == 0)
    {
        SEGTRACK_ERROR(QDX_ERROR_INVALID_CONFIG);
        return nullptr;
    }
    auto* h = static_cast<qdx_Segmentation_s*>(qdx_mem_calloc(1, sizeof(qdx_Segmentation_s)));
    if (h == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_ALLOCATION);
        return nullptr;
    }
    if (!SEGTRACK_CREATE(h->segments, qdx_vec_clone_r(config->segments_degrees)))
    {
        qdx_segmentation_destroy(h);
        return nullptr;
    }
    const uint32_t n = config->num_samples_per_chirp;
    const uint32_t m = config->num_chirps_per_frame;
    h->max_range_m = config->max_detection_range_m;
    h->fov_deg = qdx_vec_sum_r(h->segments);
    h->num_segments = h->segments->len;
    h->hysteresis = config->enable_hysteresis;
    h->output_limit = static_cast<uint8_t>(config->max_num_tracks & 0xFFu);
    h->num_samples = n;
    h->num_chirps = m;
    h->capacity = capacity;
    h->range_resolution_m =
        kSpeedOfLight * static_cast<float>(n) / (2.0f * config->bandwidth_hz) / static_cast<float>(n);
    h->doppler_bin_width_hz = 1.0f / (2.0f * config->chirp_repetition_time_s) / static_cast<float>(m / 2);
    h->half_wavelength_m = kSpeedOfLight / config->center_frequency_hz * 0.5f;
    h->removal_factor = level_value(config->static_target_removal, 0.7f, 0.3f, 0.1f);
    h->threshold_factor = level_value(config->detection_sensitivity, 2.0f, 2.25f, 3.0f);
    h->tracker_config = tracker_record(*h);

    const qdx_RAI_Config_t rai = rai_record(*h);
    const qdx_OSCFAR_Config_t oscfar = oscfar_record(*h);
    const qdx_DBSCAN_Config_t dbscan = dbscan_record();
    const qdx_ParamEstimation_Config_t params = params_record(*h);
    const uint32_t bins = n / 2;
    const bool ok =
        SEGTRACK_CREATE(h->tracks, qdx_track_vector_create(capacity, kMeasurementRows, m, kTrackWindow)) &&
        SEGTRACK_CREATE(h->hysteresis_count, qdx_vec_create_r(h->num_segments)) &&
        SEGTRACK_CREATE(h->hysteresis_previous, qdx_vec_create_r(h->num_segments)) &&
        SEGTRACK_CREATE(h->rai, qdx_rai_create(&rai)) &&
        SEGTRACK_CREATE(h->oscfar, qdx_oscfar_create(&oscfar)) &&
        SEGTRACK_CREATE(h->dbscan, qdx_dbscan_create(&dbscan)) &&
        SEGTRACK_CREATE(h->params, qdx_paramestimation_create(&params)) &&
        SEGTRACK_CREATE(h->tracker, qdx_tracker_create(&h->tracker_config)) &&
        SEGTRACK_CREATE(h->rai_out, qdx_cube_create_r(bins, kBeams, kMaps)) &&
        SEGTRACK_CREATE(h->accumulated, qdx_mat_create_r(bins, kBeams)) &&
        SEGTRACK_CREATE(h->one_map, qdx_mat_create_r(bins, kBeams)) &&
        SEGTRACK_CREATE(h->normalised, qdx_mat_create_r(bins, kBeams)) &&
        SEGTRACK_CREATE(h->pairs, qdx_mat_create_r(bins * kBeams, 2)) &&
        // One label per pair: with only N labels, the pairs past the first N
        // (walked beam by beam) lost theirs, and with them everyone at the
        // angles walked last.
        SEGTRACK_CREATE(h->labels, qdx_vec_create_r(bins * kBeams)) && create_result(h) &&
        SEGTRACK_CREATE(h->measurements, qdx_mat_create_r(kMeasurementRows, kMeasurementCols)) &&
        SEGTRACK_CREATE(h->frame_copy, qdx_cube_create_r(m, n, kAntennas)) &&
        segtrack::frame_level_create(h->level, m * kAntennas, bins * kBeams) && create_cluster_buffers(h) &&
        SEGTRACK_CREATE(h->rest, static_cast<qdx_Rest_Bearing_s*>(
                                     qdx_mem_calloc(h->tracks->num_slots, sizeof(qdx_Rest_Bearing_s))));
    if (!ok)
    {
        qdx_segmentation_destroy(h);
        return nullptr;
    }
    return h;
}

void qdx_segmentation_run(qdx_Segmentation_s* handle, const qdx_Cube_R_s* frame,
                          qdx_Vector_R_s* segment_output, qdx_Matrix_R_s* track_output)
{
    if (handle == nullptr || frame == nullptr || segment_output == nullptr || track_output == nullptr)
    {
        SEGTRACK_ERROR(QDX_ERROR_NULL_POINTER);
        return;
    }
    qdx_Segmentation_s* h = handle;
    // Strides that make rows or slices overlap describe no frame of these sizes.
    if (frame->data == nullptr || frame->rows != h->num_chirps || frame->cols != h->num_samples ||
        frame->slices != kAntennas || frame->stride < frame->cols ||
        uint64_t(frame->slice_stride) < uint64_t(frame->rows) * frame->stride ||
        segment_output->len < h->num_segments || track_output->rows < h->output_limit ||
        track_output->cols < kOutputCols || track_output->stride < track_output->cols)
    {
        SEGTRACK_ERROR(QDX_ERROR_NUMERICAL);
        return;
    }
    // Samples in any scale and offset are taken; NaN, infinite and wildly
    // outlying ones are refused before anything of the handle changes.
    if (!segtrack::frame_level_copy(h->level, frame, h->frame_copy))
    {
        SEGTRACK_ERROR(QDX_ERROR_DOMAIN);
        return;
    }
    const uint32_t earlier = qdx_error_get_and_clear();
    uint32_t m = 0;
    if (!range_angle_image(h) || !detect(h) || !cluster(h) || !measure(h, &m))
    {
        // The frame is dropped: tracks, counters and outputs stay as they were.
        return;
    }
    const qdx_Cube_C_s* rx = qdx_rai_get_rx_spectrum(h->rai);
    const qdx_Matrix_C_s spectrum = qdx_cube_get_slice_c(rx, 0);
    const qdx_Matrix_C_s second = rx->slices > 1 ? qdx_cube_get_slice_c(rx, 1) : spectrum;
    tracker_run_with_antennas(h->tracker, h->measurements, m, &spectrum, rx->slices > 1 ? &second : nullptr,
                              h->tracks);
    end_tracks_outside_view(h);
    note_rest_bearings(h);
    segmentation_write_outputs(h, segment_output, track_output);
    if (h->hysteresis != 0)
    {
        segmentation_apply_hysteresis(h, segment_output);
    }
    if (qdx_error_get() == QDX_ERROR_NONE && earlier != QDX_ERROR_NONE)
    {
        SEGTRACK_ERROR(earlier);
    }
}

void qdx_segmentation_destroy(qdx_Segmentation_s* handle)
{
    if (handle == nullptr)
    {
        return;
    }
    qdx_Segmentation_s* h = handle;
    qdx_mem_free(h->cluster_coords);
    qdx_mem_free(h->cluster_labels);
    qdx_mem_free(h->rest);
    qdx_cube_destroy_r(h->frame_copy);
    segtrack::frame_level_destroy(h->level);
    qdx_vec_destroy_r(h->segments);
    qdx_mat_destroy_r(h->measurements);
    if (h->result != nullptr)
    {
        qdx_vec_destroy_r(h->result->range_m);
        qdx_vec_destroy_r(h->result->angle_deg);
        qdx_vec_destroy_r(h->result->speed_mps);
        qdx_vec_destroy_r(h->result->strength);
        qdx_mem_free(h->result);
    }
    qdx_vec_destroy_r(h->labels);
    qdx_mat_destroy_r(h->pairs);
    qdx_mat_destroy_r(h->accumulated);
    qdx_mat_destroy_r(h->one_map);
    qdx_mat_destroy_r(h->normalised);
    qdx_cube_destroy_r(h->rai_out);
    qdx_tracker_destroy(h->tracker);
    qdx_paramestimation_destroy(h->params);
    qdx_dbscan_destroy(h->dbscan);
    qdx_oscfar_destroy(h->oscfar);
    qdx_rai_destroy(h->rai);
    qdx_vec_destroy_r(h->hysteresis_count);
    qdx_vec_destroy_r(h->hysteresis_previous);
    qdx_track_vector_destroy(h->tracks);
    qdx_mem_free(h);
}
