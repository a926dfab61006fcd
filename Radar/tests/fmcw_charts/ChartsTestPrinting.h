#pragma once
// Readable failure messages for the Qt values the chart tests compare.

#include <QPointF>

#include <ostream>

inline void PrintTo(const QPointF& point, std::ostream* out)
{
    *out << "(" << point.x() << ", " << point.y() << ")";
}
