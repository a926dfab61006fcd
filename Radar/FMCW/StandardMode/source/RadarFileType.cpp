#include <Radar/FMCW/StandardMode/RadarFileType.h>

int radarFileType(const QString& path)
{
    if (path.endsWith(QLatin1String(".raw.bin"), Qt::CaseSensitive))
        return RadarFileTypeBin;
    if (path.endsWith(QLatin1String(".raw.txt"), Qt::CaseSensitive))
        return RadarFileTypeTxt;
    return RadarFileTypeUnknown;
}
