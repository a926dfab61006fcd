#pragma once
// The host's flasher for one baseboard port. A run writes a firmware image
// on a thread of its own under a watchdog; the watchdog's abort reaches the
// run's every wait, and a run that timed out stays TIMEOUT with the
// time-out warning, which at the end tells whether the image was written.
// The image is checked and copied when the run is asked for: the run writes
// those bytes, whatever becomes of the file.

#include <Core/IFlasher.h>

#include <QPointer>
#include <QTimer>
#include <memory>
#include <string>

class FirmwareImageCopy;
class IRadarFirmwareSource;
class QThread;
class RadarFlasherWorker;
class SdkRadarFlasher;
struct RadarFlashRunControl;

class RadarFlasher : public IFlasher
{
    Q_OBJECT

public:
    static constexpr int kWatchdogMs = 300000;

    RadarFlasher(std::shared_ptr<const IRadarFirmwareSource> firmwareSource, const std::string& port,
                 const std::string& productId, int watchdogMs = kWatchdogMs);
    // Ends a run still going on, waiting for it at most kStopWaitMs: a run
    // still inside the library's write then ends on its own, never killed.
    ~RadarFlasher() override;
    static constexpr unsigned long kStopWaitMs = 3000;

    const std::string& name() const override { return m_name; }
    int progress() const override { return m_progress; }
    FlasherStatus::Status status() const override { return m_status; }
    QString message() const override { return m_message; }
    QUrl firmwareDir() const override;
    QString filenamePattern() const override;
    void flash(const QString& firmwareFile) override;

    const std::string& port() const { return m_port; }
    const std::string& productId() const { return m_productId; }
    bool isRunning() const { return m_thread != nullptr; }

    virtual RadarFlasherWorker* createWorker(std::unique_ptr<FirmwareImageCopy> image,
                                             const std::string& port, const std::string& productId,
                                             std::unique_ptr<SdkRadarFlasher> flasher,
                                             std::shared_ptr<RadarFlashRunControl> control);

public slots:
    void clear() override;
    void setProgress(int value);
    void setStatus(FlasherStatus::Status value);
    void setMessage(QString value);
    void onTimerTimeout();
    void onFinished();

private:
    // Ends a run before it began, the board untouched.
    void refuse(const QString& firmwareFile, const QString& problem, const QString& message);
    void onWorkerMessage(const QString& value);
    void onWorkerProgress(int value);
    void onWorkerStatus(FlasherStatus::Status value);

    std::shared_ptr<const IRadarFirmwareSource> m_firmwareSource;
    int m_progress = 0;
    FlasherStatus::Status m_status = FlasherStatus::NOT_STARTED;
    QString m_message;
    std::string m_port;
    std::string m_productId;
    std::string m_name;
    QThread* m_thread = nullptr;
    QTimer m_watchdog;
    int m_watchdogMs;
    // Deleted with its run's thread.
    QPointer<RadarFlasherWorker> m_worker;
    std::shared_ptr<RadarFlashRunControl> m_control;
    bool m_timedOut = false;
};
