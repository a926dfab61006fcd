/*
 * Declares the object through which QML follows and controls devices, playback, recording and
 * replay filters. A property names the signal that makes bindings read it again, so code that
 * changes its value must emit that signal or QML keeps showing the old one. Properties that one
 * event alters together share a signal. Commands go the other way, through the invokable methods.
 */
#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVector>

class CoreView;
class DeviceRegister;
class PlaybackRegister;
class ReplayFilter;

// State of the window as the modules' QML sees it ("viewManager"), and the
// operations behind the host's device, playback and recording controls.
class ViewManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isConnectedToDevice READ isConnectedToDevice NOTIFY isConnectedToDeviceChanged)
    Q_PROPERTY(bool isAcquisitionActive READ isAcquisitionActive NOTIFY isAcquisitionActiveChanged)
    Q_PROPERTY(bool isPlaybackActive READ isPlaybackActive NOTIFY isPlaybackActiveChanged)
    Q_PROPERTY(bool isPlaybackPaused READ isPlaybackPaused NOTIFY isPlaybackPausedChanged)
    Q_PROPERTY(QString connectedDeviceName READ connectedDeviceName NOTIFY isConnectedToDeviceChanged)
    Q_PROPERTY(QString currentForum READ currentForum NOTIFY forumChanged)
    Q_PROPERTY(bool showForum READ showForum NOTIFY forumChanged)
    Q_PROPERTY(bool replayAvailable READ replayAvailable NOTIFY replayFiltersChanged)
    Q_PROPERTY(QStringList replayNameFilters READ replayNameFilters NOTIFY replayFiltersChanged)

public:
    ViewManager(DeviceRegister* devices, PlaybackRegister* playbacks, CoreView* coreView,
                QObject* parent = nullptr);
    ~ViewManager() override;

    bool isConnectedToDevice() const;
    bool isAcquisitionActive() const;
    bool isPlaybackActive() const;
    bool isPlaybackPaused() const;
    QString connectedDeviceName() const;
    QString currentForum() const;
    bool showForum() const;

    Q_INVOKABLE void setForumNoDevice(const QString& address, bool show);
    Q_INVOKABLE void setForumWithDevice(const QString& address, bool show);

    Q_INVOKABLE bool connectDevice(const QString& name);
    // The same for the user's Connect: a failure is one Error naming the device.
    Q_INVOKABLE bool connectDeviceForUser(const QString& name);
    Q_INVOKABLE void disconnectDevice();
    Q_INVOKABLE bool startAcquisition();
    Q_INVOKABLE bool stopAcquisition();
    Q_INVOKABLE QStringList devices() const;

    // The filter stays owned by this object; once it is removed by its name, the returned pointer
    // must no longer be used.
    Q_INVOKABLE ReplayFilter* addReplayFilter(const QString& name, const QString& patterns);
    Q_INVOKABLE bool removeReplayFilter(const QString& name);
    bool replayAvailable() const;
    QStringList replayNameFilters() const;

    Q_INVOKABLE bool startPlayback(const QUrl& file);
    Q_INVOKABLE void pausePlayback();
    Q_INVOKABLE void resumePlayback();
    Q_INVOKABLE void stopPlayback();

    Q_INVOKABLE bool prepareRecording();
    // `automatic` marks a check the user did not ask for, which obeys the user's setting. A null
    // `view` is ignored.
    Q_INVOKABLE void checkFirmwareUpdate(QObject* view, bool automatic);

signals:
    void isConnectedToDeviceChanged();
    void isAcquisitionActiveChanged();
    void isPlaybackActiveChanged();
    void isPlaybackPausedChanged();
    // Sent when an address is set and when the connection changes, since either can alter the
    // chosen forum.
    void forumChanged();
    void replayFiltersChanged();

private:
    // The view names the board's firmware version that its check compared.
    static bool knowsFirmwareVersion(QObject* view);
    void onPlaybackStateChanged();

    // None of the three is owned, and they are used without null checks, so they must stay valid
    // as long as this object is in use.
    DeviceRegister* m_devices;
    PlaybackRegister* m_playbacks;
    CoreView* m_coreView;
    // Both addresses are kept, so connecting or disconnecting switches between them without a new
    // call.
    QString m_forumNoDevice;
    QString m_forumWithDevice;
    bool m_showForumNoDevice = false;
    bool m_showForumWithDevice = false;
    // These three hold the values last announced, against which the handlers of the register
    // signals compare.
    bool m_acquisitionActive = false;
    bool m_playbackActive = false;
    bool m_playbackPaused = false;
    // Children of this object, in the order they were added, which is also the order of
    // replayNameFilters().
    QVector<ReplayFilter*> m_filters;
};
