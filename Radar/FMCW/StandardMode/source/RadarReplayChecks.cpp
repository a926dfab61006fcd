#include "RadarReplayChecks.h"

#include "RadarDeviceConfiguration.h"

#include <Core/RegularFile.h>

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <bitset>
#include <cstring>

namespace RadarReplayChecks
{
namespace
{
QString beyond(const QString& fileName, uint32_t value, const char* what, uint32_t limit)
{
    return QStringLiteral("The header of %1 gives %2 %3; the radar boards make at most %4.")
        .arg(fileName)
        .arg(value)
        .arg(QString::fromLatin1(what))
        .arg(limit);
}
} // namespace

QString headerFault(const RadarFileHeader& header, const QString& fileName)
{
    const uint32_t tx = radarFileEnabledAntennas(header.Mask_Tx_Antennas);
    const uint32_t rx = radarFileEnabledAntennas(header.Mask_Rx_Antennas);
    if (tx == 0 || rx == 0 || header.Samples_per_Chirp == 0 || header.Chirps_per_Frame == 0)
        return QStringLiteral("The header of %1 describes frames without samples: %2 Tx and %3 Rx antennas "
                              "(masks %4 and %5), %6 chirps of %7 samples.")
            .arg(fileName)
            .arg(tx)
            .arg(rx)
            .arg(header.Mask_Tx_Antennas)
            .arg(header.Mask_Rx_Antennas)
            .arg(header.Chirps_per_Frame)
            .arg(header.Samples_per_Chirp);
    // The limits count every bit of a mask: the frame size counts only the
    // boards' own antennas, so a bit beyond them must refuse the file, not be
    // read as an antenna less.
    const auto allBits = [](uint32_t mask) { return static_cast<uint32_t>(std::bitset<32>(mask).count()); };
    if (allBits(header.Mask_Tx_Antennas) > kMaxTxAntennas)
        return beyond(fileName, allBits(header.Mask_Tx_Antennas), "Tx antennas", kMaxTxAntennas);
    if (allBits(header.Mask_Rx_Antennas) > kMaxRxAntennas)
        return beyond(fileName, allBits(header.Mask_Rx_Antennas), "Rx antennas", kMaxRxAntennas);
    if (header.Mask_Rx_Antennas > 0xFu)
        return QStringLiteral(
                   "The header of %1 gives the Rx antenna mask %2; the radar boards have Rx antennas "
                   "1 to %3 only.")
            .arg(fileName)
            .arg(header.Mask_Rx_Antennas)
            .arg(kMaxRxAntennas);
    if (header.Samples_per_Chirp > kMaxSamplesPerChirp)
        return beyond(fileName, header.Samples_per_Chirp, "samples per chirp", kMaxSamplesPerChirp);
    if (header.Chirps_per_Frame > kMaxChirpsPerFrame)
        return beyond(fileName, header.Chirps_per_Frame, "chirps per frame", kMaxChirpsPerFrame);
    const uint64_t product = uint64_t{tx} * rx * header.Chirps_per_Frame * header.Samples_per_Chirp;
    if (product != header.Samples_per_Frame)
        return QStringLiteral("The header of %1 gives Samples_per_Frame %2, but its %3 Tx and %4 Rx antennas "
                              "with %5 chirps of %6 samples make %7.")
            .arg(fileName)
            .arg(header.Samples_per_Frame)
            .arg(tx)
            .arg(rx)
            .arg(header.Chirps_per_Frame)
            .arg(header.Samples_per_Chirp)
            .arg(product);
    return {};
}

QString settingsMismatch(const RadarFileHeader& header, const RadarDeviceConfiguration& settings,
                         const QString& fileName, const QString& settingsName)
{
    struct Value
    {
        const char* name;
        uint32_t recorded;
        uint32_t described;
    };
    const Value values[] = {
        {"Tx antenna mask", header.Mask_Tx_Antennas & 0xFu, settings.metrics()->tx()->mask()},
        {"Rx antenna mask", header.Mask_Rx_Antennas & 0xFu, settings.metrics()->rx()->mask()},
        {"chirps per frame", header.Chirps_per_Frame, settings.parameters()->numChirpsPerFrame()},
        {"samples per chirp", header.Samples_per_Chirp, settings.parameters()->numSamplesPerChirp()},
    };
    QStringList differences;
    for (const Value& value : values)
        if (value.recorded != value.described)
            differences << QStringLiteral("%1 %2 in %3, %4 in %5")
                               .arg(QString::fromLatin1(value.name))
                               .arg(value.recorded)
                               .arg(fileName)
                               .arg(value.described)
                               .arg(settingsName);
    if (differences.isEmpty())
        return {};
    return QStringLiteral("The recording and its settings file disagree: %1.")
        .arg(differences.join(QStringLiteral("; ")));
}

bool countTextFrames(const QString& path, uint64_t samplesPerFrame, TextFrameCount& count,
                     const std::atomic<bool>* keepGoing)
{
    count = TextFrameCount{};
    QFile file;
    if (!RegularFile::openForReading(file, path).isEmpty())
        return false;
    // Read in blocks; a key split by a block boundary is kept whole by
    // carrying the block's last key length - 1 bytes over. The line feeds
    // after the last key found tell whether its frame is whole.
    static const QByteArray key("# Frame_Number");
    constexpr qint64 kBlock = 4 * 1024 * 1024;
    uint64_t keys = 0;
    uint64_t feedsAfterKey = 0; // the key's own line end included
    bool textAfterFeed = false; // a last line without its line end
    QByteArray carry;
    QByteArray block;
    QByteArray data;
    while (true)
    {
        if (keepGoing && !keepGoing->load())
            return false;
        block = file.read(kBlock);
        if (block.isEmpty())
            break;
        data = carry;
        data += block;
        // Bytes of data before carry's end were looked at in the last block.
        const int fresh = carry.size();
        int scanFrom = fresh;
        for (int at = data.indexOf(key); at >= 0; at = data.indexOf(key, at + key.size()))
        {
            ++keys;
            feedsAfterKey = 0;
            textAfterFeed = false;
            scanFrom = std::max(fresh, at + key.size());
        }
        const char* const from = data.constData() + scanFrom;
        const char* const to = data.constData() + data.size();
        feedsAfterKey += static_cast<uint64_t>(std::count(from, to, '\n'));
        // Whether a line has begun after the last line feed.
        bool text = false;
        const char* last = to;
        while (last > from && last[-1] != '\n')
        {
            --last;
            text = text || (*last != '\r');
        }
        textAfterFeed = last > from ? text : (textAfterFeed || text);
        carry = data.right(key.size() - 1);
    }
    if (file.error() != QFileDevice::NoError)
        return false;
    count.frames = keys;
    if (keys > 0)
    {
        // Lines after the key's own: the feeds after its line end, and a
        // last line that lacks one.
        const uint64_t sampleLines =
            (feedsAfterKey > 0 ? feedsAfterKey - 1 : 0) + (feedsAfterKey > 0 && textAfterFeed ? 1 : 0);
        if (sampleLines < samplesPerFrame)
        {
            --count.frames;
            count.cutShort = true;
        }
    }
    return true;
}
} // namespace RadarReplayChecks
