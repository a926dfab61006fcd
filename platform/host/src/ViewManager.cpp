/*
 * Turns the state of the device and playback registers into properties that QML can bind to, and
 * passes the window's commands back to those registers. Register signals arrive through the
 * connections made in the constructor. Acquisition and playback are cached here so that a
 * notification goes out only on a real change, while the connection is read from the device
 * register at each call. Some refusals reach the user as CoreView messages, others are only
 * logged. Replay filters are owned here, and the enabled ones decide whether a replay is offered.
 */
#include "ViewManager.h"

#include "DeviceRegister.h"
#include "PlaybackRegister.h"
#include "ReplayFilter.h"

#include <Core/CoreUserSettings.h>
#include <Core/CoreView.h>

#include "ExplainedConnect.h"
#include <Core/RecordingUserSettings.h>

#include <QDebug>
#include <QMetaObject>

ViewManager::ViewManager(DeviceRegister* devices, PlaybackRegister* playbacks, CoreView* coreView,
                         QObject* parent)
    : QObject(parent), m_devices(devices), m_playbacks(playbacks), m_coreView(coreView)
{
    connect(devices, &DeviceRegister::connectedChanged, this,
            [this]
            {
                // connectedDeviceName shares this signal, and the forum is chosen by the
                // connection state, so a change of the connection must send both.
                emit isConnectedToDeviceChanged();
                emit forumChanged();
            });
    connect(devices, &DeviceRegister::acquisitionChanged, this,
            [this]
            {
                // Comparing with the cached value keeps a register signal that leaves the overall
                // state as it was from notifying QML again.
                const bool active = m_devices->isAcquisitionActive();
                if (active != m_acquisitionActive)
                {
                    m_acquisitionActive = active;
                    emit isAcquisitionActiveChanged();
                }
            });
    connect(playbacks, &PlaybackRegister::stateChanged, this, &ViewManager::onPlaybackStateChanged);
}

ViewManager::~ViewManager() = default;

bool ViewManager::isConnectedToDevice() const
{
    return !m_devices->connectedName().isEmpty();
}

bool ViewManager::isAcquisitionActive() const
{
    return m_acquisitionActive;
}

bool ViewManager::isPlaybackActive() const
{
    return m_playbackActive;
}

bool ViewManager::isPlaybackPaused() const
{
    return m_playbackPaused;
}

QString ViewManager::connectedDeviceName() const
{
    return m_devices->connectedName();
}

QString ViewManager::currentForum() const
{
    return isConnectedToDevice() ? m_forumWithDevice : m_forumNoDevice;
}

bool ViewManager::showForum() const
{
    return isConnectedToDevice() ? m_showForumWithDevice : m_showForumNoDevice;
}

void ViewManager::setForumNoDevice(const QString& address, bool show)
{
    m_forumNoDevice = address;
    m_showForumNoDevice = show;
    emit forumChanged();
}

void ViewManager::setForumWithDevice(const QString& address, bool show)
{
    m_forumWithDevice = address;
    m_showForumWithDevice = show;
    emit forumChanged();
}

bool ViewManager::connectDevice(const QString& name)
{
    // This is the value last taken over in onPlaybackStateChanged(). The reason goes to the log
    // only; the caller sees the same false as for a failed connection.
    if (m_playbackActive)
    {
        qWarning() << "No connection while a playback runs";
        return false;
    }
    return m_devices->connectDevice(name);
}

bool ViewManager::connectDeviceForUser(const QString& name)
{
    // Goes through connectDevice() rather than straight to the register, so the refusal during a
    // playback holds here too.
    return ExplainedConnect::run(*m_coreView, name, QString(), [&] { return connectDevice(name); });
}

void ViewManager::disconnectDevice()
{
    m_devices->disconnectDevice();
}

bool ViewManager::startAcquisition()
{
    return m_devices->startAcquisition();
}

bool ViewManager::stopAcquisition()
{
    return m_devices->stopAcquisition();
}

QStringList ViewManager::devices() const
{
    return m_devices->names();
}

ReplayFilter* ViewManager::addReplayFilter(const QString& name, const QString& patterns)
{
    // Names are unique: a call with a known name returns the existing filter, and the new patterns
    // are ignored.
    for (ReplayFilter* filter : qAsConst(m_filters))
    {
        if (filter->name() == name)
        {
            qWarning() << "Replay filter" << name << "exists already";
            return filter;
        }
    }
    // The parent keeps the filter owned by C++. An object without a parent that an invokable
    // method returns belongs to the QML engine, which could collect it while m_filters still
    // points to it.
    auto* filter = new ReplayFilter(name, patterns, this);
    // Switching a filter on or off alters replayNameFilters(), so it has to notify just as adding
    // or removing one does.
    connect(filter, &ReplayFilter::enabledChanged, this, &ViewManager::replayFiltersChanged);
    m_filters.append(filter);
    emit replayFiltersChanged();
    return filter;
}

bool ViewManager::removeReplayFilter(const QString& name)
{
    for (int i = 0; i < m_filters.size(); ++i)
    {
        if (m_filters[i]->name() == name)
        {
            // Taken out before the signal, so that readers of the list no longer see it. The
            // deletion waits for the event loop, as code using the filter may still be running.
            m_filters.takeAt(i)->deleteLater();
            emit replayFiltersChanged();
            return true;
        }
    }
    return false;
}

bool ViewManager::replayAvailable() const
{
    return !replayNameFilters().isEmpty();
}

QStringList ViewManager::replayNameFilters() const
{
    QStringList list;
    for (const ReplayFilter* filter : m_filters)
    {
        if (filter->enabled())
            list.append(filter->nameFilter());
    }
    return list;
}

bool ViewManager::startPlayback(const QUrl& file)
{
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    IPlayback* source = m_playbacks->sourceFor(path);
    // Checked before the running playback is stopped, so a file that no source takes leaves that
    // playback going.
    if (!source)
    {
        m_coreView->enqueueUserMessage(Constants::UserMessageType::Warning, tr("File cannot be replayed"),
                                       path);
        return false;
    }
    if (IPlayback* running = m_playbacks->active())
        running->stop();
    qInfo() << "Starting playback of" << path;
    return source->load(file);
}

void ViewManager::pausePlayback()
{
    if (IPlayback* running = m_playbacks->active())
        running->pause();
}

void ViewManager::resumePlayback()
{
    if (IPlayback* running = m_playbacks->active())
        running->resume();
}

void ViewManager::stopPlayback()
{
    if (IPlayback* running = m_playbacks->active())
        running->stop();
}

bool ViewManager::prepareRecording()
{
    // The folder is only checked, not created; false comes with a warning that shows the missing
    // path.
    RecordingUserSettings* recording = m_coreView->userSettings()->recording();
    if (recording->defaultRecordingPathExists())
        return true;
    m_coreView->enqueueUserMessage(Constants::UserMessageType::Warning, tr("Recording folder does not exist"),
                                   recording->defaultRecordingPath().toLocalFile());
    return false;
}

void ViewManager::checkFirmwareUpdate(QObject* view, bool automatic)
{
    if (!view)
        return;
    if (automatic && !m_coreView->userSettings()->checkFirmaweUpdate())
        return;
    QString newer;
    // The call is direct because its answer is needed in the next statement.
    if (!QMetaObject::invokeMethod(view, "checkIfNewFirmwareIsAvailable", Qt::DirectConnection,
                                   Q_RETURN_ARG(QString, newer)))
    {
        qWarning() << "The view offers no firmware check";
        return;
    }
    // An automatic check speaks up only for newer firmware, while a requested one also tells that
    // there is none.
    if (!newer.isEmpty())
        m_coreView->enqueueUserMessage(Constants::UserMessageType::Info,
                                       tr("New firmware is available: ") + newer, {});
    else if (!automatic)
        m_coreView->enqueueUserMessage(Constants::UserMessageType::Info,
                                       knowsFirmwareVersion(view)
                                           ? tr("The firmware is up to date")
                                           : tr("No firmware update is offered for this board"),
                                       {});
}

bool ViewManager::knowsFirmwareVersion(QObject* view)
{
    // "Up to date" only for a board whose version the view's check compared;
    // a view that offers no firmware for its board has no such version.
    QString version;
    // The lookup comes first because invokeMethod() itself logs a warning for a method that does
    // not exist, and a view without this one is a normal case.
    if (view->metaObject()->indexOfMethod("firmwareVersion()") < 0 ||
        !QMetaObject::invokeMethod(view, "firmwareVersion", Qt::DirectConnection,
                                   Q_RETURN_ARG(QString, version)))
        return false;
    return !version.isEmpty() && version != QLatin1String("N/A");
}

void ViewManager::onPlaybackStateChanged()
{
    IPlayback* running = m_playbacks->active();
    const bool active = running != nullptr;
    // Without a running playback, paused is false. Ending a paused playback therefore turns both
    // values from true to false and sends both signals.
    const bool paused = running && running->isPaused();
    if (active != m_playbackActive)
    {
        m_playbackActive = active;
        emit isPlaybackActiveChanged();
    }
    if (paused != m_playbackPaused)
    {
        m_playbackPaused = paused;
        emit isPlaybackPausedChanged();
    }
}
