/*
 * Wraps the flash library in virtual methods that a subclass can replace, waits included, and adds
 * the signals that carry its reports. The two protected callbacks feed these signals and share
 * m_lastStatus.
 */
#pragma once
// The flash library's baseboard flasher as a QObject: turns the library's
// status and progress callbacks into messages and a progress percentage.

#include <Core/FlasherStatus.h>

#include <FlashRadarBaseboardHBX9.h>

#include <QObject>
#include <QString>
#include <string>
#include <vector>

// QObject has to stay the first base class, as Qt's meta-object compiler requires.
class SdkRadarFlasher : public QObject, public FlashRadarBaseboardHBX9
{
    Q_OBJECT

public:
    SdkRadarFlasher() = default;

    virtual std::vector<std::string> findComPorts(const std::string& vendorId, const std::string& productId);
    virtual bool activateBootloaderRadarBaseboardHBX9Legacy(const std::string& port, std::string& error,
                                                            int attempts);
    virtual bool activateBootloaderRadarBaseboardHBX9(const std::string& port, std::string& error,
                                                      int attempts);
    virtual bool activateBootloaderFF(const std::string& port, std::string& error, int attempts);
    virtual bool activateBootloader(const std::string& productId, const std::string& port,
                                    std::string& error);
    virtual bool flash(const std::string& port, const std::string& firmwareFile, std::string& error);
    virtual void sleep_for(int milliseconds);

    // The reference shows later statuses too; copy the string to keep a value.
    const std::string& lastStatus() const { return m_lastStatus; }

signals:
    void updateMessage(QString value);
    void updateProgress(int value);
    void updateStatus(FlasherStatus::Status status);

protected:
    void onStatus(const std::string& status) override;
    void onProgress(size_t done, size_t total) override;

private:
    // Trimmed text of the latest onStatus() call, empty before the first one. onProgress() takes
    // the phase from it.
    std::string m_lastStatus;
};
