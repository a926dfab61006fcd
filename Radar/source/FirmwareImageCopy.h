#pragma once
// A private copy of a checked firmware image, for the flash library, which
// reads the image from a path: a file of this program's own, in a folder
// only its user may enter, created afresh and removed with this object. So
// the library writes exactly the bytes that were checked, whatever becomes
// of the file the user chose.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class FirmwareImageCopy
{
public:
    // The copy keeps the image's file name, which may carry its version.
    FirmwareImageCopy(const QByteArray& bytes, const QString& fileName);
    ~FirmwareImageCopy();

    FirmwareImageCopy(const FirmwareImageCopy&) = delete;
    FirmwareImageCopy& operator=(const FirmwareImageCopy&) = delete;

    // Why there is no copy, empty when there is.
    const QString& problem() const { return m_problem; }
    const QString& path() const { return m_path; }

private:
    QTemporaryDir m_folder;
    QString m_path;
    QString m_problem;
};
