/*
 * Chooses the recording format from the end of a path and builds the object that reads or writes
 * it. Both factory functions pass through one template that switches on the code from
 * radarFileType, so reading and writing agree on what a suffix means.
 */
#include <Radar/FMCW/StandardMode/RadarFileType.h>

#include <Radar/FMCW/StandardMode/RadarBinFile.h>
#include <Radar/FMCW/StandardMode/RadarTxtFile.h>

int radarFileType(const QString& path)
{
    // The full double suffix must match: "a.bin" and "a.RAW.BIN" both count as unknown.
    if (path.endsWith(QLatin1String(".raw.bin"), Qt::CaseSensitive))
        return RadarFileTypeBin;
    if (path.endsWith(QLatin1String(".raw.txt"), Qt::CaseSensitive))
        return RadarFileTypeTxt;
    return RadarFileTypeUnknown;
}

namespace
{
// Each format's class both reads and writes, so one switch serves both roles.
template <typename Role> std::shared_ptr<Role> makeFormat(const QString& path)
{
    switch (radarFileType(path))
    {
    case RadarFileTypeBin:
        return std::make_shared<RadarBinFile>();
    case RadarFileTypeTxt:
        return std::make_shared<RadarTxtFile>();
    default:
        return nullptr;
    }
}
} // namespace

std::shared_ptr<IRadarFileReader> makeRadarFileReader(const QString& path)
{
    return makeFormat<IRadarFileReader>(path);
}

std::shared_ptr<IRadarFileWriter> makeRadarFileWriter(const QString& path)
{
    return makeFormat<IRadarFileWriter>(path);
}
