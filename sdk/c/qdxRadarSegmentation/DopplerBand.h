// Doppler bands of a range row of the Rx spectrum: its strongest peak, and
// the Capon angle of one band alone.
#ifndef QDX_SEGTRACK_DOPPLER_BAND_H
#define QDX_SEGTRACK_DOPPLER_BAND_H

#include <cstdint>

#include "qdx/angle_capon.h"
#include "qdx/types.h"

namespace segtrack
{

// First Doppler bin of largest power in row r of slice 0.
uint32_t doppler_peak(const qdx_Cube_C_s* spectrum, uint32_t r);

// Capon sums the spatial covariance of its rows over every Doppler column,
// so someone a few rows away who walks at another speed pulls the angle
// towards his own: two antennas resolve one direction per covariance. The
// band copies the Capon rows around a range row with only the Doppler bins
// of one band kept, so that the covariance holds the person of that speed.
class DopplerBand
{
public:
    // Bins on each side of a peak that keep one person's echo: the window
    // spreads one speed over about three bins.
    static constexpr uint32_t kHalfWidth = 1;

    // rows: the rows the Capon estimator reads around a range row.
    bool create(uint32_t rows, uint32_t chirps, uint32_t antennas);
    void destroy();
    // Capon's angle (degrees) and beam for range row r on the band around
    // Doppler bin d alone; on a spectrum of other columns or antennas,
    // Capon's answer on the whole spectrum (which reports the mismatch).
    float angle(qdx_AngleCapon_s* capon, const qdx_Cube_C_s* spectrum, uint32_t r, uint32_t d,
                uint32_t* beam);

private:
    void copy(const qdx_Cube_C_s* from, uint32_t first_row, uint32_t d, bool clear);

    qdx_Cube_C_s* cube_; // 0 outside the band between runs; the owner zero-fills the class
    uint32_t centre_;
};

} // namespace segtrack

#endif
