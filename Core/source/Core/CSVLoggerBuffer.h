#pragma once

#include <QString>
#include <QVector>

// Rows of text cells handed to the CSV logger: outer vector = rows in order,
// inner vector = the cells of one row in order.
using CSVLoggerBuffer = QVector<QVector<QString>>;
