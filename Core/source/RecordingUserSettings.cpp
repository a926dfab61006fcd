/*
 * Holds the user's choices for a recording and derives from them the output path, the duration and
 * the number of frames. The duration is stored as hours, minutes, seconds and milliseconds, and is
 * realigned to whole frames when a new frame repetition time no longer divides it. The setters
 * store values without a range check, so the methods that compute from them handle zero and
 * negative results themselves.
 */
#include <Core/RecordingUserSettings.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr qint64 msPerSecond = 1000;
constexpr qint64 msPerMinute = 60 * msPerSecond;
constexpr qint64 msPerHour = 60 * msPerMinute;

QString desktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

// A file-name stem that cannot leave its folder: path separators, characters
// that file systems refuse and control characters become '_'.
QString safeStem(const QString& text)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString stem = text.trimmed();
    for (QChar& c : stem)
    {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || refused.contains(c))
            c = QLatin1Char('_');
    }
    // Tested after the replacement: "/" has already become "_" and stays so, while blank text, "."
    // and ".." become "recording".
    if (stem.isEmpty() || stem == QLatin1String(".") || stem == QLatin1String(".."))
        stem = QStringLiteral("recording");
    return stem;
}

// A recording is several files with one stem ("<stem>.raw.bin",
// "<stem>.json", ...). A stem that any file of the folder already uses
// gets a "_2", "_3", ... suffix, so a second recording in the same second
// or under the same custom name never overwrites the first.
QString unusedStem(const QDir& folder, const QString& stem)
{
    // Hidden files are listed too, because a stem that starts with a dot produces them.
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden);
    auto taken = [&names](const QString& candidate)
    {
        // The dot ends the stem, so "run.json" makes "run" taken but "run_2.json" does not.
        const QString prefix = candidate + QLatin1Char('.');
        return std::any_of(names.begin(), names.end(),
                           [&](const QString& name) { return name.startsWith(prefix); });
    };
    if (!taken(stem))
        return stem;
    for (int n = 2;; ++n)
    {
        // With "run.json" and "run_2.json" present, the result is "run_3". Nothing is reserved: a
        // stem counts as taken only once a file with it exists.
        const QString candidate = stem + QLatin1Char('_') + QString::number(n);
        if (!taken(candidate))
            return candidate;
    }
}
} // namespace

RecordingUserSettings::RecordingUserSettings(QObject* parent) : QObject(parent) {}

RecordingUserSettings::~RecordingUserSettings() = default;

void RecordingUserSettings::setDefaultRecordingPath(const QUrl& path)
{
    if (m_defaultRecordingPath == path)
        return;
    m_defaultRecordingPath = path;
    emit defaultRecordingPathChanged();
}

void RecordingUserSettings::setIsCustomName(bool value)
{
    if (m_isCustomName == value)
        return;
    m_isCustomName = value;
    emit isCustomNameChanged();
}

void RecordingUserSettings::setCustomName(const QString& name)
{
    if (m_customName == name)
        return;
    m_customName = name;
    emit customNameChanged();
}

void RecordingUserSettings::setTimeLimitOnRecording(bool value)
{
    if (m_timeLimitOnRecording == value)
        return;
    m_timeLimitOnRecording = value;
    emit timeLimitOnRecordingChanged();
}

void RecordingUserSettings::setEditTextSetter(bool value)
{
    if (m_editTextSetter == value)
        return;
    m_editTextSetter = value;
    emit editTextSetterChanged();
}

void RecordingUserSettings::setNumOfFrames(int frames)
{
    if (m_numOfFrames == frames)
        return;
    m_numOfFrames = frames;
    emit numOfFramesChanged();
}

void RecordingUserSettings::setHours(int hours)
{
    if (m_hours == hours)
        return;
    m_hours = hours;
    emit hoursChanged();
}

void RecordingUserSettings::setMinutes(int minutes)
{
    if (m_minutes == minutes)
        return;
    m_minutes = minutes;
    emit minutesChanged();
}

void RecordingUserSettings::setSeconds(int seconds)
{
    if (m_seconds == seconds)
        return;
    m_seconds = seconds;
    emit secondsChanged();
}

void RecordingUserSettings::setMilliseconds(int milliseconds)
{
    if (m_milliseconds == milliseconds)
        return;
    m_milliseconds = milliseconds;
    emit millisecondsChanged();
}

qint64 RecordingUserSettings::totalMilliseconds() const
{
    // The constants are 64-bit, so each product is too; in 32-bit int, 597 hours would already
    // overflow. For example, 1 h 2 min 3 s 4 ms gives 3723004.
    return m_hours * msPerHour + m_minutes * msPerMinute + m_seconds * msPerSecond + m_milliseconds;
}

bool RecordingUserSettings::isRecordingTimeValid() const
{
    const qint64 total = totalMilliseconds();
    // The zero test must come before the remainder, which would otherwise divide by zero.
    return total > 0 && m_frameRepetitionTimeMs != 0 && total % m_frameRepetitionTimeMs == 0;
}

void RecordingUserSettings::updateFrameRepetitionTimeS(float value)
{
    // Rounded up to whole milliseconds: 0.0333 s becomes 34 ms.
    const float milliseconds = std::ceil(value * 1000.0f);
    // Negated so that NaN ends up as 0 too, which stands for no usable frame time. The upper bound
    // rounds to 2^32 as a float, so values for which the cast would be undefined are caught by the
    // clamp.
    if (!(milliseconds > 0.0f))
        m_frameRepetitionTimeMs = 0;
    else if (milliseconds >= static_cast<float>(std::numeric_limits<uint32_t>::max()))
        m_frameRepetitionTimeMs = std::numeric_limits<uint32_t>::max();
    else
        m_frameRepetitionTimeMs = static_cast<uint32_t>(milliseconds);

    const qint64 total = totalMilliseconds();
    // A duration that already fits is left as the user entered it. With a frame time of 0 the call
    // returns at once and changes nothing.
    if (total == 0 || m_frameRepetitionTimeMs == 0 || total % m_frameRepetitionTimeMs != 0)
        updateRecordingTime();
}

// The duration is rounded up to whole frames in integers, so it stays an
// exact multiple also beyond the 2^24 ms that single precision holds exactly.
void RecordingUserSettings::updateRecordingTime()
{
    const qint64 frame = m_frameRepetitionTimeMs;
    if (frame == 0)
        return;
    const qint64 total = totalMilliseconds();
    // For 1000 ms and frames of 34 ms, (1000 + 33) / 34 is 30 in integers, which gives 1020 ms. A
    // duration shorter than one frame, zero or negative becomes exactly one frame.
    const qint64 aligned = (total > 0 && total >= frame) ? (total + frame - 1) / frame * frame : frame;

    qint64 rest = aligned;
    setHours(static_cast<int>(rest / msPerHour));
    rest %= msPerHour;
    setMinutes(static_cast<int>(rest / msPerMinute));
    rest %= msPerMinute;
    setSeconds(static_cast<int>(rest / msPerSecond));
    setMilliseconds(static_cast<int>(rest % msPerSecond));
    // Each setter above emits its own signal while the other parts may still be old; this one
    // comes when all four agree, even if none changed.
    emit recordingTimeUpdated();
}

bool RecordingUserSettings::defaultRecordingPathExists()
{
    // An unset path is replaced by the desktop and stored, so this query can emit
    // defaultRecordingPathChanged.
    if (m_defaultRecordingPath.isEmpty())
        setDefaultRecordingPath(QUrl::fromLocalFile(desktopFolder()));
    if (!m_defaultRecordingPath.isLocalFile())
        return false;
    const QString folder = m_defaultRecordingPath.toLocalFile();
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

QString RecordingUserSettings::recordingBasePath(const QString& deviceName)
{
    QString folder = m_defaultRecordingPath.isLocalFile() ? m_defaultRecordingPath.toLocalFile() : QString();
    // Unlike in defaultRecordingPathExists, the desktop is used here without being stored, and
    // also replaces a URL that is not a local file.
    if (folder.isEmpty())
        folder = desktopFolder();
    const QString stem = (m_isCustomName && !m_customName.trimmed().isEmpty())
                             ? m_customName
                             : deviceName + QLatin1Char('_') +
                                   QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QDir dir(folder);
    // The stem is cleaned first, so that the search for a free one compares the name the files
    // will really get. The result has no extension.
    return dir.filePath(unusedStem(dir, safeStem(stem)));
}

quint64 RecordingUserSettings::framesToRecord(float frameRateHz) const
{
    // Without a time limit the frame count is used as it is, with negative values taken as 0.
    if (!m_timeLimitOnRecording)
        return m_numOfFrames > 0 ? static_cast<quint64>(m_numOfFrames) : 0;
    float duration = static_cast<float>(m_milliseconds) * 0.001f;
    duration += static_cast<float>(m_seconds);
    duration += static_cast<float>(m_minutes) * 60.0f;
    duration += static_cast<float>(m_hours) * 3600.0f;
    // A partly covered frame counts as a whole one: 1 s at 29.5 Hz gives 30 frames.
    const float frames = std::ceil(duration * frameRateHz);
    if (!(frames > 0.0f))
        return 0;
    // The maximum rounds to 2^64 as a float, the first value the cast below could not represent.
    if (frames >= static_cast<float>(std::numeric_limits<quint64>::max()))
        return std::numeric_limits<quint64>::max();
    return static_cast<quint64>(frames);
}
