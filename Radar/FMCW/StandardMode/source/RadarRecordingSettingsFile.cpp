#include "RadarRecordingSettingsFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

bool updateRecordingCounter(const QString& settingsPath, const QString& counter, int value)
{
    QFile file(settingsPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;

    QJsonObject top = document.object();
    QJsonObject recording = top.value(QStringLiteral("recording")).toObject();
    recording.insert(counter, value);
    top.insert(QStringLiteral("recording"), recording);
    // Written as every configuration file is: indented, keys sorted, text mode.
    const QByteArray data = QJsonDocument(top).toJson(QJsonDocument::Indented);
    QSaveFile out(settingsPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    if (out.write(data) != data.size())
    {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}
