#include <Radar/Common/Config/ConfigurationDocumentWriter.h>

#include <Core/FileReplacement.h>

#include <QDebug>

namespace ConfigurationDocumentWriter
{
QString write(const QByteArray& document, const QString& path)
{
    // Settings are saved under new names: the leftovers of killed saves of
    // other names would stay otherwise.
    FileReplacement::removeLeftoversOfKind(path);
    const QString reason = FileReplacement::replace(path, document);
    if (reason.isEmpty())
        return {};
    qCritical().noquote() << "Cannot save configuration to" << path << reason;
    return FileReplacement::describeFailure(path, reason);
}
} // namespace ConfigurationDocumentWriter
