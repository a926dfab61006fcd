#pragma once
// One flash run on a thread of its own: switch the board into its
// bootloader, write the image, wait for the board to come back. Every wait
// is bounded and ends early when the run is aborted; whatever the library
// throws ends the run in a failure, never the program.

#include <Core/FlasherStatus.h>

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class FirmwareImageCopy;
class SdkRadarFlasher;

// Shared by a run's worker and its flasher.
struct RadarFlashRunControl
{
    std::atomic<bool> abort{false};
    // True while the library writes the image, which cannot be interrupted.
    std::atomic<bool> writing{false};
    // How the write ended, for a run whose own messages no longer count.
    enum class Write
    {
        NotStarted,
        Written,
        Failed
    };
    std::atomic<Write> write{Write::NotStarted};

    // The watchdog's abort and the worker's start of the write are decided
    // against each other, so the abort message always says what happens.
    // True when the write was under way, so the abort cannot stop it.
    bool requestAbort()
    {
        std::lock_guard<std::mutex> lock(decision);
        abort = true;
        return writing;
    }
    // False when the run was aborted first: nothing is written.
    bool beginWrite()
    {
        std::lock_guard<std::mutex> lock(decision);
        if (abort)
            return false;
        writing = true;
        return true;
    }

private:
    std::mutex decision;
};

class RadarFlasherWorker : public QObject
{
    Q_OBJECT

public:
    // The image is the checked copy that the run writes.
    RadarFlasherWorker(std::unique_ptr<FirmwareImageCopy> image, const std::string& port,
                       const std::string& productId, std::unique_ptr<SdkRadarFlasher> flasher,
                       std::shared_ptr<RadarFlashRunControl> control);
    ~RadarFlasherWorker() override;

public slots:
    virtual void process();

signals:
    void updateMessage(QString value);
    void updateProgress(int value);
    void updateStatus(FlasherStatus::Status status);
    void done();

private:
    // The port to write through, empty when the board is not in its
    // bootloader; reports the failure itself.
    std::string enterBootloader();
    void run();
    // Whether the flashed board came back as a baseboard: under its own
    // port or the one it was written through, never another board.
    bool waitForReturn(const std::string& writtenThrough);
    void failOnThrow(const QString& what);
    std::vector<std::string> bootloaderPorts();
    std::vector<std::string> baseboardPorts();
    // Sleeps in short steps; false when the run was aborted meanwhile.
    bool pause(int milliseconds);
    bool aborted() const { return m_control->abort.load(); }
    void fail(const QString& error, FlasherStatus::Status status);

    std::unique_ptr<FirmwareImageCopy> m_image;
    std::string m_port;
    std::string m_productId;
    std::string m_flashError;
    std::unique_ptr<SdkRadarFlasher> m_flasher;
    std::shared_ptr<RadarFlashRunControl> m_control;
};
