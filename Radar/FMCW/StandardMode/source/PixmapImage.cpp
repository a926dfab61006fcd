#include <Radar/FMCW/StandardMode/PixmapImage.h>

#include <QPainter>

PixmapImage::PixmapImage(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void PixmapImage::setData(IRangeDopplerChartData* data)
{
    m_data = data;
    updateTextureSize();
    update();
}

void PixmapImage::geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChanged(newGeometry, oldGeometry);
    updateTextureSize();
}

void PixmapImage::updateTextureSize()
{
    QSize texture;
    if (m_data)
    {
        m_data->setBlur(m_blurRadius, QSize(static_cast<int>(width()), static_cast<int>(height())));
        texture = m_data->blurredSize();
    }
    // Invalid: the item's size.
    setTextureSize(texture.isEmpty() ? QSize() : texture);
}

void PixmapImage::setBlurRadius(int radius)
{
    if (radius == m_blurRadius)
        return;
    m_blurRadius = radius;
    updateTextureSize();
    emit blurRadiusChanged();
    update();
}

void PixmapImage::paint(QPainter* painter)
{
    if (!m_data)
        return;
    m_data->setBlur(m_blurRadius, QSize(static_cast<int>(width()), static_cast<int>(height())));
    m_data->updatePixmap(&m_pixmap);
    // A map of a new size has a blurred image of a new size: the texture
    // follows on the item's own thread, for the next repaint.
    const QSize blurred = m_data->blurredSize();
    if ((blurred.isEmpty() ? QSize() : blurred) != textureSize())
        QMetaObject::invokeMethod(this, "updateTextureSize", Qt::QueuedConnection);
    // In item coordinates: the painter maps them onto the texture. The
    // blurred image is smooth and smaller than the item; a sharp map is
    // shown in blocks, one per cell.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, m_blurRadius > 0);
    painter->drawPixmap(QRect(0, 0, static_cast<int>(width()), static_cast<int>(height())), m_pixmap);
}
