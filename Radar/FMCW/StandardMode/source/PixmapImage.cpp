#include "PixmapImage.h"

#include <QPainter>

PixmapImage::PixmapImage(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void PixmapImage::setData(IRangeDopplerChartData* data)
{
    m_data = data;
    update();
}

void PixmapImage::setBlurRadius(int radius)
{
    if (radius == m_blurRadius)
        return;
    m_blurRadius = radius;
    emit blurRadiusChanged();
    update();
}

void PixmapImage::paint(QPainter* painter)
{
    if (!m_data)
        return;
    m_data->setBlur(m_blurRadius, QSize(static_cast<int>(width()), static_cast<int>(height())));
    m_data->updatePixmap(&m_pixmap);
    // The blurred image is smooth and smaller than the item; a sharp map is
    // shown in blocks, one per cell.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, m_blurRadius > 0);
    painter->drawPixmap(QRect(0, 0, static_cast<int>(width()), static_cast<int>(height())), m_pixmap);
}
