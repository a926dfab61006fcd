// Fuzz target: the text recording reader on any file, header and frames
// (the frames also after a header it refused, with a small frame size).
// Checked on every input: a frame is sized only when the rest of the file
// could hold it, the frames read never need more lines than the file has,
// and every frame read has the asked sample count.
#include "RecordingFuzzInput.h"
#include <Radar/FMCW/StandardMode/RadarTxtFile.h>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using recording_fuzz::fail;
    const QString path = recording_fuzz::inputFile(".raw.txt", data, size);
    RadarTxtFile reader;
    reader.isValid(path);
    if (!reader.open(path, QIODevice::ReadOnly))
        fail("the scratch file cannot be opened");
    RadarFileHeader header;
    uint64_t samplesPerFrame = 0;
    if (!reader.readHeader(header) || !radarFileSamplesPerFrame(header, samplesPerFrame))
        samplesPerFrame = 4;
    std::vector<RadarFileFrame> frames(1);
    uint64_t read = 0;
    for (int i = 0; i < 64; ++i)
    {
        const bool ok = reader.readFrames(1, samplesPerFrame, frames);
        if (frames[0].samples.size() > size / 2)
            fail("a frame was sized beyond the file");
        if (!ok)
            break;
        ++read;
        if (frames[0].samples.size() != samplesPerFrame)
            fail("a frame read has another sample count than asked");
        // A frame takes its key line and one line of two bytes at least per sample.
        if (read * (2 * samplesPerFrame + 1) > size)
            fail("more frames read than the file holds");
    }
    return 0;
}
