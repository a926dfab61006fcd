/*
 * Takes the version text out of an image's file name and orders such texts by their digit runs
 * instead of their characters. compare runs numbers on both sides, decides from the two lists and
 * goes back to the raw text only when these tie.
 */
#include <Radar/Common/FirmwareVersion.h>

#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace
{
const QString kVersionMarker = QStringLiteral("_v");
const QString kExtension = QStringLiteral(".bin");
} // namespace

namespace FirmwareVersion
{
QString ofImageName(QString fileName)
{
    const int marker = fileName.indexOf(kVersionMarker);
    if (marker >= 0)
        fileName.remove(0, marker + kVersionMarker.size());
    else
        fileName.remove(0, 1);
    fileName.remove(kExtension);
    return fileName;
}

bool numbers(const QString& version, QVector<quint32>* out)
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    // Collected apart from out, so a failed call leaves the caller's list as it was. A text
    // without digits succeeds with an empty list.
    QVector<quint32> found;
    auto it = digits.globalMatch(version);
    while (it.hasNext())
    {
        // Beyond 64 bits the conversion fails, beyond 32 the board's field.
        bool ok = false;
        const qulonglong value = it.next().capturedRef().toULongLong(&ok);
        if (!ok || value > std::numeric_limits<quint32>::max())
            return false;
        found.append(static_cast<quint32>(value));
    }
    if (out)
        *out = found;
    return true;
}

int compare(const QString& a, const QString& b)
{
    QVector<quint32> left, right;
    const bool leftFits = numbers(a, &left), rightFits = numbers(b, &right);
    // A text beyond every board's range orders before every version.
    if (leftFits != rightFits)
        return leftFits ? 1 : -1;
    const int common = std::min(left.size(), right.size());
    for (int i = 0; i < common; ++i)
    {
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    }
    // With an equal start the shorter list comes first: 2.10 before 2.10.0.
    if (left.size() != right.size())
        return left.size() < right.size() ? -1 : 1;
    // Reached with equal numbers (1.2 and 1.02) or with two texts out of range, whose lists both
    // stay empty. Only identical texts give 0.
    return QString::compare(a, b);
}
} // namespace FirmwareVersion
