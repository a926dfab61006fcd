// Fuzz target: the binary recording reader on any file, header and frames.
// Checked on every input: a frame is sized only when the file holds it, the
// frames read never add up to more than the file's frame section, and every
// frame read has the header's sample count.
#include "RecordingFuzzInput.h"
#include <Radar/FMCW/StandardMode/RadarBinFile.h>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using recording_fuzz::fail;
    const QString path = recording_fuzz::inputFile(".raw.bin", data, size);
    RadarBinFile reader;
    reader.isValid(path);
    if (!reader.open(path, QIODevice::ReadOnly))
        fail("the scratch file cannot be opened");
    RadarFileHeader header;
    const bool headerRead = reader.readHeader(header);
    if (headerRead != (size >= RadarFileHeader::kHeaderSize))
        fail("the header is read exactly when the file holds 88 bytes");
    uint64_t samplesPerFrame = 0;
    if (!headerRead || !radarFileSamplesPerFrame(header, samplesPerFrame))
        return 0;
    std::vector<RadarFileFrame> frames(1);
    uint64_t read = 0;
    for (int i = 0; i < 64; ++i)
    {
        const bool ok = reader.readFrames(1, samplesPerFrame, frames);
        if (frames[0].samples.size() > size / 4)
            fail("a frame was sized beyond the file");
        if (!ok)
            break;
        ++read;
        if (frames[0].samples.size() != samplesPerFrame)
            fail("a frame read has another sample count than its header");
        if (read * (4 + 4 * samplesPerFrame) > size - RadarFileHeader::kHeaderSize)
            fail("more frames read than the file holds");
    }
    return 0;
}
