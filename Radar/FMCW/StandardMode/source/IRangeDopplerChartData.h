#pragma once
// Source of the range-Doppler image drawn by PixmapImage.

#include <QMetaType>
#include <QSize>

class QPixmap;

class IRangeDopplerChartData
{
public:
    virtual ~IRangeDopplerChartData() = default;
    // Renders the latest map into pixmap; leaves it unchanged when there is
    // nothing current to show.
    virtual void updatePixmap(QPixmap* pixmap) = 0;
    // The image is shown displaySize large through a Gaussian blur of
    // radius display pixels (0: sharp, the map as it is). A blurred image
    // may be smaller than the display and is then drawn scaled smoothly.
    virtual void setBlur(int radius, const QSize& displaySize) = 0;
    // The size of the blurred image for the display size last set, which is
    // shown as a texture of that size scaled smoothly to the display; empty
    // when the image is sharp.
    virtual QSize blurredSize() const { return {}; }
};

Q_DECLARE_METATYPE(IRangeDopplerChartData*)
