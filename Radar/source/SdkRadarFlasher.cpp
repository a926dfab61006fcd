/*
 * Passes port scans, bootloader switches, writes and sleeps on to the flash library and turns its
 * callbacks into Qt signals. onStatus() keeps the latest status text and onProgress() reads it to
 * find the current phase, so a status must arrive before the progress that belongs to it.
 */
#include <Radar/SdkRadarFlasher.h>

#include <QDebug>

std::vector<std::string> SdkRadarFlasher::findComPorts(const std::string& vendorId,
                                                       const std::string& productId)
{
    // The qualified name selects the library's function; without it the method would call itself
    // without end. The same holds for the other forwarding methods.
    return FlashRadarBaseboardHBX9::findComPorts(vendorId, productId);
}

bool SdkRadarFlasher::activateBootloaderRadarBaseboardHBX9Legacy(const std::string& port, std::string& error,
                                                                 int attempts)
{
    return FlashRadarBaseboardHBX9::activateBootloaderRadarBaseboardHBX9Legacy(port, error, attempts);
}

bool SdkRadarFlasher::activateBootloaderRadarBaseboardHBX9(const std::string& port, std::string& error,
                                                           int attempts)
{
    return FlashRadarBaseboardHBX9::activateBootloaderRadarBaseboardHBX9(port, error, attempts);
}

bool SdkRadarFlasher::activateBootloaderFF(const std::string& port, std::string& error, int attempts)
{
    return FlashRadarBaseboardHBX9::activateBootloaderFF(port, error, attempts);
}

bool SdkRadarFlasher::activateBootloader(const std::string& productId, const std::string& port,
                                         std::string& error)
{
    return FlashRadarBaseboardHBX9::activateBootloader(productId, port, error);
}

bool SdkRadarFlasher::flash(const std::string& port, const std::string& firmwareFile, std::string& error)
{
    return FlashRadarBaseboardHBX9::flash(port, firmwareFile, error);
}

void SdkRadarFlasher::sleep_for(int milliseconds)
{
    FlashRadarBaseboardHBX9::sleep_for(milliseconds);
}

void SdkRadarFlasher::onStatus(const std::string& status)
{
    const QString trimmed = QString::fromStdString(status).trimmed();
    qInfo().noquote() << "Flash status is: " + trimmed;
    // Only erase and reset texts become messages here, whatever their case. Other texts are still
    // stored below for onProgress().
    if (trimmed.contains(QLatin1String("erase"), Qt::CaseInsensitive))
        emit updateMessage(QStringLiteral("ERASE: %1").arg(trimmed));
    else if (trimmed.contains(QLatin1String("reset"), Qt::CaseInsensitive))
        emit updateMessage(QStringLiteral("RESET: %1").arg(trimmed));
    m_lastStatus = trimmed.toStdString();
}

void SdkRadarFlasher::onProgress(size_t done, size_t total)
{
    // Without a total there is no percentage, and the division below would fail.
    if (total == 0)
        return;
    // Widened before the multiplication, so that large byte counts do not overflow a 32-bit
    // size_t.
    const auto percent = static_cast<int>(static_cast<unsigned long long>(done) * 100ull / total);
    const QString lastStatus = QString::fromStdString(m_lastStatus);
    QString text = QStringLiteral("%1 %2").arg(percent).arg(lastStatus);
    qInfo().noquote() << "Flash progres is: " + text;
    // Writing fills the lower half of the bar and verifying the upper: 50 percent gives 25 while
    // writing and 75 while verifying. In other phases only the message is sent.
    if (lastStatus.contains(QLatin1String("Write")))
    {
        emit updateProgress(percent / 2);
        text = QStringLiteral("WRITE: %1").arg(text);
    }
    else if (lastStatus.contains(QLatin1String("Verify")))
    {
        emit updateProgress(percent / 2 + 50);
        text = QStringLiteral("VERIFY: %1").arg(text);
    }
    emit updateMessage(text);
}
