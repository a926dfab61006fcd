/*
 * Takes one board through a flash run: a start delay, the switch into the bootloader, the write,
 * and the wait for its return as a baseboard. process() is the entry point; it calls run(), turns
 * an exception into a reported failure through failOnThrow(), and then emits done(). The steps
 * share m_control, which carries the abort request in and the state of the write out, and
 * m_flashError, the text passed to the library calls and shown in messages. A step that returns
 * empty or false ends the run, and nothing is written unless beginWrite() agrees.
 */
#include <Radar/RadarFlasherWorker.h>

#include <Radar/FirmwareImageCopy.h>
#include <Radar/RadarFlasherIds.h>
#include <Radar/SdkRadarFlasher.h>

#include <QDebug>

#include <algorithm>
#include <exception>

namespace
{
constexpr int kStartDelayMs = 5000;
// 25 polls of 200 ms give the bootloader about 5 seconds to show up.
constexpr int kBootloaderPolls = 25;
constexpr int kBootloaderPollMs = 200;
constexpr int kReturnPollMs = 10;
// The board restarts within seconds after a write; a minute is generous.
constexpr int kReturnPolls = 6000;
// Bounds how long an abort goes unnoticed in pause(): the start delay of 5000 ms becomes 50 sleeps
// of 100 ms.
constexpr int kPauseStepMs = 100;

bool contains(const std::vector<std::string>& ports, const std::string& port)
{
    return std::find(ports.begin(), ports.end(), port) != ports.end();
}
} // namespace

RadarFlasherWorker::RadarFlasherWorker(std::unique_ptr<FirmwareImageCopy> image, const std::string& port,
                                       const std::string& productId, std::unique_ptr<SdkRadarFlasher> flasher,
                                       std::shared_ptr<RadarFlashRunControl> control)
    : m_image(std::move(image)), m_port(port), m_productId(productId), m_flasher(std::move(flasher)),
      m_control(std::move(control))
{
    // Signals are chained to signals, so a listener needs to know only the worker, not the flasher
    // it owns.
    QObject::connect(m_flasher.get(), &SdkRadarFlasher::updateMessage, this,
                     &RadarFlasherWorker::updateMessage);
    QObject::connect(m_flasher.get(), &SdkRadarFlasher::updateProgress, this,
                     &RadarFlasherWorker::updateProgress);
    QObject::connect(m_flasher.get(), &SdkRadarFlasher::updateStatus, this,
                     &RadarFlasherWorker::updateStatus);
}

// Defaulted here because the header only forward-declares the image and the flasher, and
// unique_ptr needs the complete types to delete them.
RadarFlasherWorker::~RadarFlasherWorker() = default;

std::vector<std::string> RadarFlasherWorker::bootloaderPorts()
{
    return m_flasher->findComPorts(RadarFlasherIds::kBootloaderVendorId,
                                   RadarFlasherIds::kBootloaderProductId);
}

std::vector<std::string> RadarFlasherWorker::baseboardPorts()
{
    std::vector<std::string> ports;
    for (const char* productId : RadarFlasherIds::kBaseboardProductIds)
    {
        const auto found = m_flasher->findComPorts(RadarFlasherIds::kBaseboardVendorId, productId);
        ports.insert(ports.end(), found.begin(), found.end());
    }
    return ports;
}

bool RadarFlasherWorker::pause(int milliseconds)
{
    // The last step is cut to what remains: pause(250) sleeps 100, 100 and 50 ms.
    for (int slept = 0; slept < milliseconds && !aborted(); slept += kPauseStepMs)
        m_flasher->sleep_for(std::min(kPauseStepMs, milliseconds - slept));
    // Checked again, so that an abort during the last step also counts.
    return !aborted();
}

void RadarFlasherWorker::fail(const QString& error, FlasherStatus::Status status)
{
    emit updateMessage(error);
    emit updateStatus(status);
}

std::string RadarFlasherWorker::enterBootloader()
{
    // The baseline has to be taken before the switch; otherwise a board that was already in its
    // bootloader would look like a new one.
    const std::vector<std::string> before = bootloaderPorts();
    // A board already in its bootloader is written through its own port, without an activation.
    if (contains(before, m_port))
    {
        emit updateMessage(QStringLiteral("BOOTLOADER: 100 %1").arg(QString::fromStdString(m_flashError)));
        return m_port;
    }

    emit updateMessage(QStringLiteral("BOOTLOADER: 0 Activating the bootloader"));
    emit updateProgress(0);
    emit updateStatus(FlasherStatus::STARTED);

    // The port must still belong to the expected product, or the activation would go to whatever
    // device holds it now.
    if (!contains(m_flasher->findComPorts(RadarFlasherIds::kBaseboardVendorId, m_productId), m_port))
    {
        fail(QStringLiteral("ERROR: DEVICE NOT FOUND"), FlasherStatus::NO_DEVICE);
        return {};
    }
    if (!m_flasher->activateBootloader(m_productId, m_port, m_flashError))
    {
        emit updateMessage(QStringLiteral("ERROR: %1").arg(QString::fromStdString(m_flashError)));
        fail(QStringLiteral("EXIT: failure"), FlasherStatus::BOOTLOADER_FAILURE);
        return {};
    }

    // Only this board's bootloader counts: its own port under the
    // bootloader ids, or the one port that appeared since the switch.
    std::string target;
    // With m_port COM5 and COM3 listed before the switch, a scan giving COM3 and COM7 selects
    // COM7. A scan that lists COM5 itself wins at once.
    for (int poll = 0; poll < kBootloaderPolls && target.empty(); ++poll)
    {
        m_flasher->sleep_for(kBootloaderPollMs);
        // An abort returns empty without a failure message; process() reports it.
        if (aborted())
            return {};
        const std::vector<std::string> now = bootloaderPorts();
        if (contains(now, m_port))
        {
            target = m_port;
            break;
        }
        std::vector<std::string> appeared;
        for (const std::string& port : now)
        {
            if (!contains(before, port))
                appeared.push_back(port);
        }
        // Two new ports cannot be told apart, so the run stops rather than write to the wrong
        // board.
        if (appeared.size() > 1)
        {
            fail(QStringLiteral("ERROR: More than one board entered bootloader mode"),
                 FlasherStatus::BOOTLOADER_FAILURE);
            return {};
        }
        if (appeared.size() == 1)
            target = appeared.front();
    }
    if (target.empty())
    {
        fail(QStringLiteral("ERROR: DEVICE NOT FOUND"), FlasherStatus::NO_DEVICE);
        return {};
    }
    emit updateStatus(FlasherStatus::BOOTLOADER);
    emit updateMessage(QStringLiteral("BOOTLOADER: 100 %1").arg(QString::fromStdString(m_flashError)));
    return target;
}

bool RadarFlasherWorker::waitForReturn(const std::string& writtenThrough)
{
    // False means either a timeout or an abort, and run() tells them apart with aborted(). The
    // 6000 sleeps of 10 ms add up to a minute, and the time for the port scans comes on top.
    for (int poll = 0; poll < kReturnPolls && !aborted(); ++poll)
    {
        m_flasher->sleep_for(kReturnPollMs);
        for (const std::string& port : baseboardPorts())
        {
            if (port == m_port || port == writtenThrough)
                return true;
        }
    }
    return false;
}

void RadarFlasherWorker::run()
{
    if (!pause(kStartDelayMs))
        return;
    const std::string port = enterBootloader();
    // The order matters: beginWrite() sets the writing flag, so it may be called only once there
    // is a port to write to. It is also the last point where an abort keeps the board untouched.
    if (port.empty() || !m_control->beginWrite())
        return;
    emit updateStatus(FlasherStatus::FLASHING);
    const bool written = m_flasher->flash(port, m_image->path().toUtf8().toStdString(), m_flashError);
    // The copy is released as soon as the library returns, as the wait for the board does not need
    // it.
    m_image.reset();
    // The result is stored before writing is cleared, so a thread that sees this write end already
    // finds its outcome.
    m_control->write = written ? RadarFlashRunControl::Write::Written : RadarFlashRunControl::Write::Failed;
    m_control->writing = false;
    if (!written)
    {
        emit updateMessage(QStringLiteral("ERROR: %1").arg(QString::fromStdString(m_flashError)));
        fail(QStringLiteral("EXIT: failure"), FlasherStatus::FLASHING_FAILURE);
    }
    else if (waitForReturn(port))
    {
        emit updateMessage(QStringLiteral("EXIT: successful"));
        emit updateStatus(FlasherStatus::FINISHED_SUCCESS);
    }
    else if (!aborted())
    {
        emit updateMessage(QStringLiteral("ERROR: The board did not come back after flashing"));
        fail(QStringLiteral("EXIT: failure"), FlasherStatus::FLASHING_FAILURE);
    }
}

void RadarFlasherWorker::failOnThrow(const QString& what)
{
    qCritical().noquote() << "Flash run on" << QString::fromStdString(m_port) << "failed:" << what;
    m_image.reset();
    // Reads and clears the flag in one step. Only a throw during the write marks it as Failed and
    // reports a flashing failure.
    const bool wasWriting = m_control->writing.exchange(false);
    if (wasWriting)
        m_control->write = RadarFlashRunControl::Write::Failed;
    emit updateMessage(QStringLiteral("ERROR: %1").arg(what));
    fail(QStringLiteral("EXIT: failure"),
         wasWriting ? FlasherStatus::FLASHING_FAILURE : FlasherStatus::BOOTLOADER_FAILURE);
}

void RadarFlasherWorker::process()
{
    // An exception must not leave the run's thread: it would end the program.
    try
    {
        run();
    }
    catch (const std::exception& error)
    {
        failOnThrow(QString::fromLocal8Bit(error.what()));
    }
    catch (...)
    {
        failOnThrow(QStringLiteral("The flash library failed"));
    }
    // Comes after anything run() has reported, and before done(), which closes the run.
    if (aborted())
        emit updateMessage(QStringLiteral("EXIT: aborted"));
    emit done();
}
