#pragma once
// Writes a configuration file of any mode from its document (the bytes a
// configuration root renders), so that a mode can keep a document and save
// it later, and every mode saves the same way.

#include <QByteArray>
#include <QString>

namespace ConfigurationDocumentWriter
{
// Replaces path by document atomically. Empty on success; otherwise the
// details for the user (the file and the system's reason), also logged.
QString write(const QByteArray& document, const QString& path);
} // namespace ConfigurationDocumentWriter
