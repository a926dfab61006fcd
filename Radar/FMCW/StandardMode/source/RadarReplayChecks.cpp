#include <Radar/FMCW/StandardMode/RadarReplayChecks.h>

#include <Radar/FMCW/Common/Config/RadarDeviceConfiguration.h>

#include <Core/RegularFile.h>

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <bitset>
#include <cstring>
#include <functional>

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

namespace
{
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Line feeds in the run of white space that ends before data[end]; a run
// that reaches the start of data goes on with the feedsBefore of the run
// that ended where data starts.
uint64_t blankFeedsBefore(const QByteArray& data, int end, uint64_t feedsBefore)
{
    uint64_t feeds = 0;
    int at = end;
    while (at > 0 && isSpace(data[at - 1]))
        feeds += data[--at] == '\n' ? 1 : 0;
    return at == 0 ? feeds + feedsBefore : feeds;
}

bool hasBareCarriageReturn(const char* from, const char* to)
{
    for (const char* at = from; at < to; ++at)
        if (*at == '\r' && (at + 1 == to || at[1] != '\n'))
            return true;
    return false;
}
} // namespace

bool countTextFrames(const QString& path, uint64_t samplesPerFrame, TextFrameCount& count,
                     const std::atomic<bool>* keepGoing)
{
    using Fault = TextFrameCount::Fault;
    count = TextFrameCount{};
    QFile file;
    if (!RegularFile::openForReading(file, path).isEmpty())
        return false;
    // Read in blocks; a key split by a block boundary is kept whole by
    // carrying the block's last key length bytes over (one more than the
    // key, for the byte before it). The line feeds between two keys, less
    // those of the blank lines before the second, are the sample lines of
    // the first key's frame, plus its frame-number line.
    static const QByteArray key("# Frame_Number");
    const std::boyer_moore_horspool_searcher searcher(key.constData(), key.constData() + key.size());
    const int carried = key.size();
    constexpr qint64 kBlock = 4 * 1024 * 1024;
    uint64_t keys = 0;
    uint64_t feeds = 0;         // since the last key, its own line end included
    bool textAfterFeed = false; // a last line without its line end
    uint64_t blankFeeds = 0;    // of the blank run that ends where data starts
    int lastKey = -1;           // in data, or -1
    QByteArray carry;
    QByteArray block;
    QByteArray data;
    const auto faulty = [&count](Fault fault, uint64_t frame, uint64_t lines)
    {
        count.fault = fault;
        count.faultyFrame = frame;
        count.sampleLines = lines;
        return true;
    };
    while (true)
    {
        if (keepGoing && !keepGoing->load())
            return false;
        block = file.read(kBlock);
        if (block.isEmpty())
            break;
        data = carry;
        data += block;
        // Bytes of data before fresh were looked at in the last block.
        const int fresh = carry.size();
        int counted = fresh;
        int scanFrom = fresh;
        lastKey = -1;
        // A key at 0 lay wholly in the last block: found there.
        const char* const begin = data.constData();
        const char* const end = begin + data.size();
        for (const char* found = std::search(begin + (fresh > 0 ? 1 : 0), end, searcher); found != end;
             found = std::search(found + key.size(), end, searcher))
        {
            const int at = static_cast<int>(found - begin);
            const char before = at > 0 ? begin[at - 1] : '\n';
            if (before != '\n')
                return before == '\r' ? faulty(Fault::CarriageReturns, std::max<uint64_t>(keys, 1), 0)
                                      : faulty(Fault::KeyInLine, keys + 1, 0);
            if (at > counted)
                feeds += static_cast<uint64_t>(
                    std::count(data.constData() + counted, data.constData() + at, '\n'));
            counted = std::max(counted, at);
            if (keys > 0)
            {
                const uint64_t lines = feeds - std::min(feeds, blankFeedsBefore(data, at, blankFeeds));
                if (lines != samplesPerFrame)
                    return faulty(Fault::SampleLines, keys, lines);
            }
            ++keys;
            feeds = 0;
            textAfterFeed = false;
            lastKey = at;
            scanFrom = std::max(fresh, at + key.size());
        }
        const char* const from = data.constData() + scanFrom;
        const char* const to = data.constData() + data.size();
        feeds += static_cast<uint64_t>(std::count(data.constData() + std::max(counted, scanFrom), to, '\n'));
        // Whether a line has begun after the last line feed.
        bool text = false;
        const char* last = to;
        while (last > from && last[-1] != '\n')
        {
            --last;
            text = text || (*last != '\r');
        }
        textAfterFeed = last > from ? text : (textAfterFeed || text);
        blankFeeds = blankFeedsBefore(data, data.size() - std::min(carried, data.size()), blankFeeds);
        carry = data.right(carried);
    }
    if (file.error() != QFileDevice::NoError)
        return false;
    count.frames = keys;
    if (keys > 0)
    {
        // Lines after the key's own: the feeds after its line end, and a
        // last line that lacks one.
        const uint64_t sampleLines = (feeds > 0 ? feeds - 1 : 0) + (feeds > 0 && textAfterFeed ? 1 : 0);
        if (sampleLines < samplesPerFrame)
        {
            --count.frames;
            count.cutShort = true;
            // Seen in the last block read: where the last key is, or all of it.
            const int from = lastKey >= 0 ? lastKey : 0;
            count.lastBareCarriageReturns =
                hasBareCarriageReturn(data.constData() + from, data.constData() + data.size());
        }
    }
    return true;
}

QString textFrameFault(const TextFrameCount& count, uint64_t samplesPerFrame, const QString& fileName)
{
    switch (count.fault)
    {
    case TextFrameCount::Fault::None:
        return {};
    case TextFrameCount::Fault::SampleLines:
        return QStringLiteral(
                   "Frame %1 of %2 holds %3 sample lines, but its header gives %4 samples per frame: "
                   "the frames cannot be read.")
            .arg(count.faultyFrame)
            .arg(fileName)
            .arg(count.sampleLines)
            .arg(samplesPerFrame);
    case TextFrameCount::Fault::CarriageReturns:
        return QStringLiteral(
                   "The lines of frame %1 of %2 end in a carriage return alone; the lines of a text "
                   "recording end in a line feed: the frames cannot be read.")
            .arg(count.faultyFrame)
            .arg(fileName);
    case TextFrameCount::Fault::KeyInLine:
        return QStringLiteral(
                   "The frame number of frame %1 of %2 does not begin a line: the frames cannot be "
                   "read.")
            .arg(count.faultyFrame)
            .arg(fileName);
    }
    return {};
}
} // namespace RadarReplayChecks
