#pragma once
// QML item that shows the range-Doppler image stretched over the item. The
// image is pulled from the chart data at every repaint. A blurred image is
// painted into a texture of its own size, which the scene graph draws
// smoothly scaled over the item: the cost of the paint does not grow with
// the item.

#include <Radar/FMCW/StandardMode/IRangeDopplerChartData.h>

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

protected:
    void geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    // The texture takes the blurred image's size for the item's size (the
    // item's own size when the image is sharp).
    Q_INVOKABLE void updateTextureSize();

    IRangeDopplerChartData* m_data = nullptr;
    int m_blurRadius = 0;
    QPixmap m_pixmap;
};
