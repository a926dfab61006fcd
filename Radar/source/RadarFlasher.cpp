/*
 * Runs one firmware write at a time on a thread created for it and mirrors its progress, text and
 * status to the host. flash validates and copies the image, builds a worker with a fresh control
 * object and starts the watchdog and the thread. The worker's done signal ends the thread, whose
 * finished signal deletes the worker and leads to onFinished. On a time-out m_timedOut shuts out
 * later worker reports, and onFinished reads the write's outcome from the control object.
 */
#include <Radar/RadarFlasher.h>

#include <Radar/Common/FirmwareImageCheck.h>
#include <Radar/Common/IRadarFirmwareSource.h>
#include <Radar/FirmwareImageCopy.h>
#include <Radar/RadarFlasherWorker.h>
#include <Radar/SdkRadarFlasher.h>

#include <QDebug>
#include <QFileInfo>
#include <QThread>

RadarFlasher::RadarFlasher(std::shared_ptr<const IRadarFirmwareSource> firmwareSource,
                           const std::string& port, const std::string& productId, int watchdogMs)
    : m_firmwareSource(std::move(firmwareSource)), m_port(port), m_productId(productId),
      m_name(port + " (Radar)"), m_watchdogMs(watchdogMs)
{
    // The run's status reaches this object through queued signals.
    qRegisterMetaType<FlasherStatus::Status>("FlasherStatus::Status");
    m_watchdog.setSingleShot(true);
    QObject::connect(&m_watchdog, &QTimer::timeout, this, &RadarFlasher::onTimerTimeout);
}

RadarFlasher::~RadarFlasher()
{
    m_watchdog.stop();
    if (!m_thread)
        return;
    // m_control is set whenever m_thread is, as flash creates it first. The abort comes before
    // quit because quit takes effect only once process has returned to the event loop.
    m_control->requestAbort();
    m_thread->quit();
    if (m_thread->wait(kStopWaitMs))
    {
        delete m_thread;
        return;
    }
    // The run is still inside the library's write, which cannot be
    // interrupted, and killing it could leave the board unusable: it ends on
    // its own and takes its thread and worker with it.
    qWarning() << "Flash run on" << QString::fromStdString(m_port) << "still writing after" << kStopWaitMs
               << "ms; left to end on its own";
    QThread* thread = m_thread;
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // The thread may have ended between the timed-out wait and the connect, and its finished
    // signal would then be missed. If both paths ask for deletion, the object is still deleted
    // once.
    if (thread->isFinished())
        thread->deleteLater();
}

QUrl RadarFlasher::firmwareDir() const
{
    return m_firmwareSource ? m_firmwareSource->firmwareDir() : QUrl();
}

QString RadarFlasher::filenamePattern() const
{
    return m_firmwareSource ? m_firmwareSource->filenamePattern() : QString();
}

void RadarFlasher::flash(const QString& firmwareFile)
{
    // After a time-out the status is already TIMEOUT while the thread may still be writing, so
    // m_thread is tested as well; it is cleared in onFinished.
    if (m_thread || FlasherStatus::isRunning(m_status))
    {
        qWarning() << "Flash of" << QString::fromStdString(m_port) << "ignored: a run is going on";
        return;
    }
    // Checked and copied before the board is touched: a refused file leaves
    // it in its normal mode, and the one message naming the reason stays.
    QByteArray bytes;
    // An empty text means the image was accepted.
    const QString problem = FirmwareImageCheck::read(firmwareFile, filenamePattern(), &bytes);
    if (!problem.isEmpty())
    {
        refuse(firmwareFile, problem,
               QStringLiteral("ERROR: Not a baseboard firmware image: %1: %2").arg(firmwareFile, problem));
        return;
    }
    auto image = std::make_unique<FirmwareImageCopy>(bytes, QFileInfo(firmwareFile).fileName());
    if (!image->problem().isEmpty())
    {
        refuse(firmwareFile, image->problem(),
               QStringLiteral("ERROR: Cannot keep a copy of %1 for the write: %2")
                   .arg(firmwareFile, image->problem()));
        return;
    }

    // Every run gets its own worker with this run's image.
    m_control = std::make_shared<RadarFlashRunControl>();
    // Left set from an earlier run, this flag would suppress all reports of the new one.
    m_timedOut = false;
    m_worker =
        createWorker(std::move(image), m_port, m_productId, std::make_unique<SdkRadarFlasher>(), m_control);
    setProgress(0);
    // The run waits before it activates the bootloader; the dialog says so
    // from the start instead of showing the last run's text.
    setMessage(QStringLiteral("BOOTLOADER: 0 Activating the bootloader"));
    // Progress, text and status are set before the thread starts, so the worker's queued reports
    // come after them and are not overwritten.
    setStatus(FlasherStatus::STARTED);

    // Given no parent, because the destructor may have to leave the thread running; as a child it
    // would be destroyed along with this object.
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("RadarFlasher"));
    RadarFlasherWorker* worker = m_worker;
    worker->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::started, worker, &RadarFlasherWorker::process);
    QObject::connect(worker, &RadarFlasherWorker::done, m_thread, &QThread::quit);
    QObject::connect(m_thread, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(m_thread, &QThread::finished, this, &RadarFlasher::onFinished);
    QObject::connect(worker, &RadarFlasherWorker::updateMessage, this, &RadarFlasher::onWorkerMessage);
    QObject::connect(worker, &RadarFlasherWorker::updateProgress, this, &RadarFlasher::onWorkerProgress);
    QObject::connect(worker, &RadarFlasherWorker::updateStatus, this, &RadarFlasher::onWorkerStatus);
    QObject::connect(worker, &RadarFlasherWorker::done, &m_watchdog, &QTimer::stop);

    // Armed before the thread starts, so the limit covers the whole run: with the default of
    // 300000 ms, five minutes from here.
    m_watchdog.start(m_watchdogMs);
    m_thread->start(QThread::currentThread()->priority());
}

// Sets the message before the status, so a slot on statusChanged already reads the reason.
// finished is emitted although no thread was started, so a host waiting for it gets it before
// flash returns.
void RadarFlasher::refuse(const QString& firmwareFile, const QString& problem, const QString& message)
{
    qWarning().noquote() << "Firmware image" << firmwareFile << "refused:" << problem;
    setProgress(0);
    setMessage(message);
    setStatus(FlasherStatus::FINISHED_FAILURE);
    emit finished();
}

RadarFlasherWorker* RadarFlasher::createWorker(std::unique_ptr<FirmwareImageCopy> image,
                                               const std::string& port, const std::string& productId,
                                               std::unique_ptr<SdkRadarFlasher> flasher,
                                               std::shared_ptr<RadarFlashRunControl> control)
{
    return new RadarFlasherWorker(std::move(image), port, productId, std::move(flasher), std::move(control));
}

// Resets the displayed values but not the message. A run still going on is not stopped, and flash
// keeps refusing new ones until it has ended.
void RadarFlasher::clear()
{
    setProgress(0);
    setStatus(FlasherStatus::NOT_STARTED);
}

// Signals only a real change, as do the two setters below; repeated reports of the same value
// cause no updates in the host.
void RadarFlasher::setProgress(int value)
{
    if (m_progress == value)
        return;
    m_progress = value;
    emit progressChanged();
}

void RadarFlasher::setStatus(FlasherStatus::Status value)
{
    if (m_status == value)
        return;
    m_status = value;
    emit statusChanged();
}

void RadarFlasher::setMessage(QString value)
{
    if (m_message == value)
        return;
    m_message = value;
    emit messageChanged();
}

void RadarFlasher::onWorkerMessage(const QString& value)
{
    // The time-out warning must stay readable: the run's progress texts that
    // follow it would replace it within milliseconds.
    if (!m_timedOut)
        setMessage(value);
}

void RadarFlasher::onWorkerProgress(int value)
{
    if (!m_timedOut)
        setProgress(value);
}

void RadarFlasher::onWorkerStatus(FlasherStatus::Status value)
{
    // A run that exceeded its time stays TIMEOUT, whatever it reports later.
    if (!m_timedOut)
        setStatus(value);
}

void RadarFlasher::onTimerTimeout()
{
    m_watchdog.stop();
    // Without a thread there is no run to abort, and m_control may be null.
    if (!m_thread)
        return;
    // Set first, so worker reports still queued are dropped. The calls below use the setters
    // directly and so pass the filter.
    m_timedOut = true;
    // The returned flag selects the warning: during a write the user must not unplug the board,
    // otherwise the run is just aborting.
    const bool writing = m_control->requestAbort();
    m_thread->quit();
    setStatus(FlasherStatus::TIMEOUT);
    setMessage(writing
                   ? QStringLiteral("ERROR: Time exceeded during flash. The board is still being written, "
                                    "do not unplug it.")
                   : QStringLiteral("ERROR: Time exceeded during flash. Aborting..."));
}

void RadarFlasher::onFinished()
{
    // Only the text is refined here; the status stays TIMEOUT even if the image was written after
    // all.
    if (m_timedOut && m_control)
    {
        switch (m_control->write.load())
        {
        case RadarFlashRunControl::Write::Written:
            setMessage(QStringLiteral("ERROR: Time exceeded during flash. The image was written."));
            break;
        case RadarFlashRunControl::Write::Failed:
            setMessage(QStringLiteral("ERROR: Time exceeded during flash. The image was not written."));
            break;
        // Nothing was written, so the abort message from the time-out still holds.
        case RadarFlashRunControl::Write::NotStarted:
            break;
        }
    }
    if (m_thread)
        m_thread->deleteLater();
    // Cleared before finished goes out, so a slot sees isRunning as false. The thread object
    // itself is deleted later, from the event loop.
    m_thread = nullptr;
    emit finished();
}
