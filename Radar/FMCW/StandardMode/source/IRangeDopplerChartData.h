#pragma once
// Source of the range-Doppler image drawn by PixmapImage.

#include <QMetaType>

class QPixmap;

class IRangeDopplerChartData
{
public:
    virtual ~IRangeDopplerChartData() = default;
    // Renders the latest map into pixmap; leaves it unchanged when there is
    // nothing current to show.
    virtual void updatePixmap(QPixmap* pixmap) = 0;
};

Q_DECLARE_METATYPE(IRangeDopplerChartData*)
