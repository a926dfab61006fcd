#pragma once

#include <Core/CSVLoggerBuffer.h>
#include <Core/CoreExport.h>

#include <QTextStream>

class QIODevice;

// Writes rows as CSV lines to an open device: cells separated by ",", each
// line ended by "\r\n" on every platform. A cell holding a comma, a double
// quote or a line break is put in double quotes with its quotes doubled, so
// that readers see the same cells; every other cell is written as it is.
class SORVAN_CORE_EXPORT CSVFile
{
public:
    // The device is not owned and must outlive this object.
    explicit CSVFile(QIODevice* device);
    virtual ~CSVFile();

    CSVFile(const CSVFile&) = delete;
    CSVFile& operator=(const CSVFile&) = delete;

    // Both write every row in order and flush; false when the stream reports
    // a write failure.
    virtual bool writeLines(const CSVLoggerBuffer& rows);
    virtual bool writeRows(const CSVLoggerBuffer& rows);

    QIODevice* device() const { return m_device; }

protected:
    void writeLine(const QVector<QString>& row);
    bool flushAndCheck();

private:
    QTextStream m_stream;
    QIODevice* m_device;
};
