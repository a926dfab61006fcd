#pragma once
// Turns the latest range-Doppler matrix (dB, 0 at most) into a colour image:
// farthest range bin at the top, Doppler bins left to right.

#include <Radar/FMCW/StandardMode/IRangeDopplerChartData.h>
#include <Radar/FMCW/StandardMode/RadarImageBlur.h>
#include <Radar/FMCW/StandardMode/RadarImageResample.h>

#include <QByteArray>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <qdx/types.h>

class RadarRangeDopplerChartData : public IRangeDopplerChartData
{
public:
    using Colour = std::array<uint8_t, 3>; // red, green, blue

    RadarRangeDopplerChartData();

    // Image size in pixels (Doppler bins x range bins) and the dynamic range
    // in dB; new pixels are black.
    void configure(int width, int height, int dynamicRange);
    void setDynamicRange(uint32_t dB);
    // Keeps the matrix for the next repaint, replacing the previous one.
    void update(std::shared_ptr<const qdx_Matrix_R_s> matrix);
    // The matrix the next repaint shows (range bins x Doppler bins).
    std::shared_ptr<const qdx_Matrix_R_s> matrix() const { return m_matrix; }
    void updatePixmap(QPixmap* pixmap) override;
    void setBlur(int radius, const QSize& displaySize) override;
    QSize blurredSize() const override;
    // Colour of an attenuation value (dB below the strongest, >= 0).
    Colour colourOf(float value) const { return m_table[indexOf(value)]; }

    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    uint32_t dynamicRange() const { return m_dynamicRange; }
    float scale() const { return m_scale; }
    // The binary PPM of the last sharp render (header followed by the pixels).
    const QByteArray& image() const { return m_image; }
    // The blurred image is made at display size divided by this, and drawn
    // scaled smoothly: after a blur of 8 display pixels it holds no detail
    // that the finer grid would show, at a quarter of the pixels.
    static constexpr int kBlurScale = 2;
    // At most this many pixels are blurred (the blur of a 1200 x 900
    // display): a larger display takes the map enlarged by a whole factor,
    // every cell a block of whole pixels, or, for a map larger than that,
    // the map reduced to this many pixels. The smooth scaled draw then
    // spreads each step over a pixel, and the blur adds what is missing of
    // the display's deviation.
    static constexpr int kMaxBlurPixels = 600 * 450;
    // Whether the pixmap is the blurred one, made at display size / kBlurScale.
    bool isBlurred() const { return m_blurred; }

private:
    void configureBlur();
    // Position in the colour table of an attenuation value.
    size_t indexOf(float value) const
    {
        const float t = value > static_cast<float>(m_dynamicRange) ? 255.0f : value * m_scale;
        if (!(t <= 255.0f)) // above, or not a number
            return 0;
        if (t < 0.0f)
            return 255; // stronger than the strongest expected value
        return static_cast<size_t>(~static_cast<uint32_t>(t) & 0xFFu);
    }
    // Colours of values, 3 bytes per value.
    void colour(const float* values, size_t count, uint8_t* out) const;

    uint32_t m_width = 0;
    uint32_t m_height = 0;
    // Header and pixels in one buffer, reused from frame to frame; the
    // pixels start at m_pixelOffset.
    QByteArray m_image;
    int m_pixelOffset = 0;
    float m_scale = 255.0f / 90.0f;
    uint32_t m_dynamicRange = 90;
    std::array<Colour, 256> m_table{};
    std::shared_ptr<const qdx_Matrix_R_s> m_matrix;
    int m_blurRadius = 0;
    int m_displayWidth = 0;
    int m_displayHeight = 0;
    bool m_blurred = false;
    // The map resampled to the blur's size, its colours, then blurred in place.
    RadarImageResample m_resample;
    std::vector<float> m_values;
    std::vector<uint8_t> m_shown;
    RadarImageBlur m_blur;
};
