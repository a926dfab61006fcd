#pragma once

#include <Core/IPlayback.h>
#include <Core/IPlaybackRegister.h>

#include <QObject>
#include <QVector>

// The playback sources of the modes, held by plain pointer between their
// registration and unregistration. The active one drives the view manager.
class PlaybackRegister : public QObject, public IPlaybackRegister
{
    Q_OBJECT

public:
    explicit PlaybackRegister(QObject* parent = nullptr);

    void registerPlayback(IPlayback* playback) override;
    void unregisterPlayback(IPlayback* playback) override;

    const QVector<IPlayback*>& playbacks() const { return m_playbacks; }
    IPlayback* active() const;
    // The first source that supports the file.
    IPlayback* sourceFor(const QString& path) const;

signals:
    void stateChanged();

private:
    QVector<IPlayback*> m_playbacks;
};
