/*
 * Turns a chosen file into the folder to remember, and a remembered value back into the folder
 * where a dialog opens. Both directions first reduce URLs and plain paths to a local path.
 */
#include <Radar/Common/RadarConfigFolder.h>

#include <QDir>
#include <QFileInfo>

namespace
{
QString localPathOf(const QString& text)
{
    if (text.startsWith(QStringLiteral("file:")))
        return QUrl(text).toLocalFile();
    return text;
}
} // namespace

namespace RadarConfigFolder
{
QString folderOf(const QUrl& file)
{
    const QString local = file.isLocalFile() ? file.toLocalFile() : localPathOf(file.toString());
    if (local.isEmpty())
        return {};
    // Works on the path text alone, so the folder need not exist; /cfg/a.json gives /cfg.
    return QDir::cleanPath(QFileInfo(local).absolutePath());
}

QUrl dialogFolder(const QString& stored)
{
    const QString local = localPathOf(stored);
    if (local.isEmpty())
        return {};
    const QFileInfo info(local);
    if (info.isDir())
        return QUrl::fromLocalFile(QDir::cleanPath(info.absoluteFilePath()));
    // The file itself may be gone as long as its folder exists. The search goes up one level only.
    const QFileInfo parent(info.absolutePath());
    if (parent.isDir())
        return QUrl::fromLocalFile(QDir::cleanPath(parent.absoluteFilePath()));
    return {};
}
} // namespace RadarConfigFolder
