#pragma once
// Where the configuration file dialogs of every mode open: the folder of the
// last configuration file saved or loaded. The user settings keep it as a
// local folder path ("lastJsonConfigPath"), one form for all modes.

#include <QString>
#include <QUrl>

namespace RadarConfigFolder
{
// The local folder of a chosen file, given as a URL or a local path; empty
// when none can be told.
QString folderOf(const QUrl& file);
// The folder a dialog opens in for a stored value. A folder, a file path or a
// file URL (as earlier versions stored them) all lead to their folder; a
// value that names no existing folder gives an empty URL, so that the dialog
// keeps its own default.
QUrl dialogFolder(const QString& stored);
} // namespace RadarConfigFolder
