#pragma once

#include <Core/CoreExport.h>

#include <QObject>
#include <QString>
#include <QUrl>

// A source that replays recordings, registered with the host while its mode
// runs.
class SORVAN_CORE_EXPORT IPlayback : public QObject
{
    Q_OBJECT

public:
    explicit IPlayback(QObject* parent = nullptr);
    ~IPlayback() override;

    virtual bool isSupportedFile(const QString& path) const = 0;
    // Loads a recording and starts replaying it; true on success.
    virtual bool load(const QUrl& url) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void stop() = 0;
    virtual bool isPaused() const = 0;
    virtual bool isActive() const = 0;
    virtual int totalFramesNumber() const = 0;

signals:
    void isActiveChanged(bool active);
    void isPausedChanged(bool paused);
};
