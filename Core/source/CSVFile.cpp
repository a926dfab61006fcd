/*
 * Writes rows of cells as comma-separated text through a QTextStream on the caller's device. Both
 * public writers pass each row to writeLine, which quotes where needed, and flush once after the
 * last row, so their result covers the whole batch.
 */
#include <Core/CSVFile.h>

#include <QIODevice>

namespace
{
bool needsQuotes(const QString& cell)
{
    for (const QChar c : cell)
    {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r'))
            return true;
    }
    return false;
}
} // namespace

CSVFile::CSVFile(QIODevice* device) : m_stream(device), m_device(device) {}

CSVFile::~CSVFile() = default;

bool CSVFile::writeLines(const CSVLoggerBuffer& rows)
{
    for (const QVector<QString>& row : rows)
    {
        const QVector<QString> copy = row;
        writeLine(copy);
    }
    return flushAndCheck();
}

bool CSVFile::writeRows(const CSVLoggerBuffer& rows)
{
    for (const QVector<QString>& row : rows)
        writeLine(row);
    return flushAndCheck();
}

void CSVFile::writeLine(const QVector<QString>& row)
{
    bool first = true;
    for (const QString& cell : row)
    {
        if (!first)
            m_stream << ',';
        first = false;
        if (needsQuotes(cell))
        {
            QString quoted = cell;
            // Doubles inner quotes before the outer pair is added: a"b becomes "a""b".
            quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
            m_stream << '"' << quoted << '"';
        }
        else
        {
            m_stream << cell;
        }
    }
    m_stream << "\r\n";
}

bool CSVFile::flushAndCheck()
{
    m_stream.flush();
    // The stream keeps an error until it is reset, so later batches report failure too.
    return m_stream.status() == QTextStream::Ok;
}
