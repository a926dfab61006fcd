#pragma once
// Source of the range-Doppler image drawn by PixmapImage.

#include <QMetaType>

class QPixmap;
class QSize;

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
};

Q_DECLARE_METATYPE(IRangeDopplerChartData*)
