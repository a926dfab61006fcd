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
    // Radius in item pixels of the Gaussian blur the image is shown through.
    Q_PROPERTY(int blurRadius READ blurRadius WRITE setBlurRadius NOTIFY blurRadiusChanged)

public:
    explicit PixmapImage(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

    IRangeDopplerChartData* data() const { return m_data; }
    // Not owned; must outlive the item or be reset to null first.
    void setData(IRangeDopplerChartData* data);
    int blurRadius() const { return m_blurRadius; }
    void setBlurRadius(int radius);

signals:
    void blurRadiusChanged();

private:
    IRangeDopplerChartData* m_data = nullptr;
    int m_blurRadius = 0;
    QPixmap m_pixmap;
};
