/*
 * Sets one named counter in the "recording" object of a JSON settings file and writes the whole
 * document back, keeping its other entries. Failures return false with a description, if the
 * caller passed a place for it.
 */
#include <Radar/FMCW/StandardMode/RadarRecordingSettingsFile.h>

#include <Core/FileReplacement.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace
{
bool fail(QString* reason, const QString& path, const QString& why)
{
    if (reason)
        *reason = FileReplacement::describeFailure(path, why);
    return false;
}
} // namespace

bool updateRecordingCounter(const QString& settingsPath, const QString& counter, int value, QString* reason)
{
    // An in-place save of the file killed half-way is undone before it is read.
    (void)FileReplacement::recover(settingsPath);
    QFile file(settingsPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(reason, settingsPath, file.errorString());
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Closed before the replacement, since some platforms refuse to replace an open file.
    file.close();
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return fail(reason, settingsPath, QStringLiteral("JSON parser error: %1").arg(error.errorString()));

    QJsonObject top = document.object();
    // This is a copy, so it must be inserted into top again. If "recording" is absent, it starts
    // empty and is created with just the counter.
    QJsonObject recording = top.value(QStringLiteral("recording")).toObject();
    recording.insert(counter, value);
    top.insert(QStringLiteral("recording"), recording);
    // Written as every configuration file is: indented, keys sorted.
    const QString failure =
        FileReplacement::replace(settingsPath, QJsonDocument(top).toJson(QJsonDocument::Indented));
    // An empty string means the replacement succeeded.
    if (!failure.isEmpty())
        return fail(reason, settingsPath, failure);
    return true;
}
