#pragma once
// QML item that shows the range-Doppler image stretched over the item. The
// image is pulled from the chart data at every repaint.

#include "IRangeDopplerChartData.h"

#include <QPixmap>
#include <QQuickPaintedItem>

class PixmapImage : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(IRangeDopplerChartData* data READ data WRITE setData)

public:
    explicit PixmapImage(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

    IRangeDopplerChartData* data() const { return m_data; }
    // Not owned; must outlive the item or be reset to null first.
    void setData(IRangeDopplerChartData* data);

private:
    IRangeDopplerChartData* m_data = nullptr;
    QPixmap m_pixmap;
};
