// Doppler bands of a range row of the Rx spectrum.
#include "DopplerBand.h"

#include "Access.h"
#include "ErrorReport.h"
#include "qdx/cube.h"
#include "qdx/vector.h"

namespace segtrack
{

namespace
{

// Finds the strongest Doppler bin of a range row, and estimates an angle from a copy that holds
// just one bin and its neighbours. DopplerBand reuses one cube, which must be zero between runs.
// So angle copies the band in, runs Capon and clears the same cells again, without wiping the
// whole cube.
float power(const qdx_Cube_C_s* spectrum, uint32_t r, uint32_t d)
{
    return qdx_complex_sqnorm(at(spectrum, r, d, 0));
}

} // namespace

uint32_t doppler_peak(const qdx_Cube_C_s* spectrum, uint32_t r)
{
    uint32_t best = 0;
    // Lower than any power, so a row of zeros gives bin 0; the strict comparison keeps the first
    // of equal bins.
    float best_power = -1.0f;
    for (uint32_t d = 0; d < spectrum->cols; ++d)
    {
        const float p = power(spectrum, r, d);
        if (p > best_power)
        {
            best_power = p;
            best = d;
        }
    }
    return best;
}

bool DopplerBand::create(uint32_t rows, uint32_t chirps, uint32_t antennas)
{
    centre_ = rows / 2;
    return SEGTRACK_CREATE(cube_, qdx_cube_create_c(rows > 0 ? rows : 1, chirps, antennas));
}

void DopplerBand::destroy()
{
    qdx_cube_destroy_c(cube_);
    cube_ = nullptr;
}

void DopplerBand::copy(const qdx_Cube_C_s* from, uint32_t first_row, uint32_t d, bool clear)
{
    // Compared before subtracting because the bins are unsigned: d = 0 gives bins 0 to 1.
    const uint32_t low = d > kHalfWidth ? d - kHalfWidth : 0;
    const uint32_t high = d + kHalfWidth < cube_->cols ? d + kHalfWidth : cube_->cols - 1;
    for (uint32_t s = 0; s < cube_->slices; ++s)
    {
        for (uint32_t i = 0; i < cube_->rows && first_row + i < from->rows; ++i)
        {
            for (uint32_t c = low; c <= high; ++c)
                at(cube_, i, c, s) = clear ? qdx_Complex_t{} : at(from, first_row + i, c, s);
        }
    }
}

float DopplerBand::angle(qdx_AngleCapon_s* capon, const qdx_Cube_C_s* spectrum, uint32_t r, uint32_t d,
                         uint32_t* beam)
{
    if (spectrum->cols != cube_->cols || spectrum->slices != cube_->slices || d >= spectrum->cols)
        return qdx_anglecapon_run(capon, r, spectrum, beam);
    // The band's rows start so that row r sits where Capon centres its rows.
    const uint32_t centre = r < centre_ ? r : centre_;
    // With centre_ at 2, row 10 is copied from row 8 on and sits at 2; row 1 is copied from row 0
    // on and sits at 1.
    copy(spectrum, r - centre, d, false);
    const float result = qdx_anglecapon_run(capon, centre, cube_, beam);
    copy(spectrum, r - centre, d, true);
    return result;
}

} // namespace segtrack
