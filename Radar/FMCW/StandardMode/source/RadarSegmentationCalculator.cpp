/*
 * Runs the SDK's segmentation and tracking on radar frames. create() turns a configuration into an
 * SDK handle and wraps it. processData() then copies the frame into an own cube, subtracts the
 * chirp means there, runs the SDK on that cube and translates the segment vector and track matrix
 * into Qt lists. The buffers are reused between frames, and the broker is asked for the SDK facade
 * again at each step, so it must outlive the calculator. SDK errors are texts, null meaning
 * success; they are logged and end in a false or empty result.
 */
#include <Radar/FMCW/StandardMode/RadarSegmentationCalculator.h>

#include <Radar/FMCW/Common/Config/SegmentationConfiguration.h>

#include <Qdx.h>

#include <QDebug>

#include <cstring>
#include <vector>

std::unique_ptr<RadarSegmentationCalculator>
RadarSegmentationCalculator::create(IBroker& broker, const SegmentationConfiguration& configuration)
{
    qdx_Segmentation_Config_t config{};
    // The segment vector must outlive the SDK's create call.
    std::vector<std::shared_ptr<qdx_Vector_R_s>> keepAlive;
    if (!configuration.copyTo(config, keepAlive, &broker))
    {
        qCritical()
            << "Received default configuration contains some invalid memory allocation. Processing of "
               "data will be continued without this step";
        return nullptr;
    }
    Qdx* sdk = broker.sdk();
    if (!sdk)
    {
        qCritical() << "Failed to create Segmentation calculations handle:"
                    << "no SDK facade";
        return nullptr;
    }
    // A result without an error but with a null handle counts as a failure too, hence the fallback
    // text below.
    const auto created = sdk->createSegmentation(config);
    if (!created.ok() || !created.value)
    {
        qCritical() << "Failed to create Segmentation calculations handle:"
                    << (created.error ? created.error : "no handle");
        return nullptr;
    }
    // The constructor is protected and so out of reach of std::make_unique. From here on the
    // object owns the handle.
    return std::unique_ptr<RadarSegmentationCalculator>(
        new RadarSegmentationCalculator(&broker, created.value, configuration.maxNumTracks(),
                                        static_cast<uint32_t>(configuration.segmentsDegrees().size())));
}

// The track matrix has four columns because readResult() takes four values per row. The cube has
// to wait for the first frame, which brings its dimensions. A buffer that comes back null is asked
// for again in ensureBuffers().
RadarSegmentationCalculator::RadarSegmentationCalculator(IBroker* broker, qdx_Segmentation_s* handle,
                                                         uint32_t maxTracks, uint32_t numSegments)
    : m_broker(broker), m_handle(handle), m_maxTracks(maxTracks), m_numSegments(numSegments),
      m_tracks(broker->createMatrix(maxTracks, 4)), m_segments(broker->createVector(numSegments))
{
}

RadarSegmentationCalculator::~RadarSegmentationCalculator()
{
    if (!m_handle)
        return;
    if (const QdxError error = m_broker->sdk()->destroySegmentation(m_handle))
        qCritical() << "Failed to release Segmentation calculations handle:" << error;
}

RadarSegmentationCalculator::ProcessResult
RadarSegmentationCalculator::processData(const qdx_Frame_R_t& frame)
{
    ProcessResult result;
    processData(frame, result.segmentActivity, result.targets);
    return result;
}

bool RadarSegmentationCalculator::processData(const qdx_Frame_R_t& frame, QVector<int>& segmentActivity,
                                              QVector<TrackedObject>& targets)
{
    // Emptied before the first check, so that every early return leaves both lists empty.
    segmentActivity.resize(0);
    targets.resize(0);
    // The frame's matrices are read where they are: no view of the frame
    // is made per frame.
    if (!m_handle || frame.num_rx == 0 || !frame.mat || !frame.mat[0].data)
        return false;
    // The first antenna's matrix sets the size for all, one slice each: 3 antennas of 64 x 128
    // samples give a 64 x 128 x 3 cube. A failed copy ends the frame here, since the cube could
    // still hold samples of an earlier one.
    if (!ensureBuffers(frame.mat[0].rows, frame.mat[0].cols, frame.num_rx) || !removeChirpMeans(frame))
        return false;

    Qdx* sdk = m_broker->sdk();
    // readResult() stops at the first row with id 0. Without the clearing, rows the run does not
    // write could bring back targets of the previous frame.
    if (const QdxError error = sdk->clearMatrix(m_tracks.get()))
    {
        qCritical() << "Failed to process Segmentation calculations:" << error;
        return false;
    }
    if (const QdxError error = sdk->runSegmentation(m_handle, m_cube.get(), m_segments.get(), m_tracks.get()))
    {
        // A run the SDK refuses for this configuration is refused for every
        // frame: one line says so, not one per frame. Another error, or the
        // same one after a frame went through, is news again.
        if (!m_runFailing || std::strncmp(m_runError, error, sizeof(m_runError) - 1) != 0)
        {
            qCritical() << "Failed to process Segmentation calculations:" << error;
            // strncpy leaves a text of 127 or more characters unterminated, so the last byte is
            // set by hand. The comparison above covers the same 127 characters, so a longer text
            // still matches its stored beginning.
            std::strncpy(m_runError, error, sizeof(m_runError) - 1);
            m_runError[sizeof(m_runError) - 1] = '\0';
            m_runFailing = true;
        }
        return false;
    }
    m_runFailing = false;
    readResult(segmentActivity, targets);
    return true;
}

// Replaces the cube only when the frame's shape changes, so a steady stream allocates nothing
// here.
bool RadarSegmentationCalculator::ensureBuffers(uint32_t rows, uint32_t cols, uint32_t slices)
{
    if (!m_tracks)
        m_tracks = m_broker->createMatrix(m_maxTracks, 4);
    if (!m_segments)
        m_segments = m_broker->createVector(m_numSegments);
    if (!m_cube || m_cube->rows != rows || m_cube->cols != cols || m_cube->slices != slices)
        m_cube = m_broker->createCube(rows, cols, slices);
    return m_tracks && m_segments && m_cube;
}

// A chirp is one row of a slice: samples 0.5, 0.7, 0.6 have the mean 0.6 and become -0.1, 0.1, 0.
// After a failed copy or row the remaining antennas are still worked through, each logging its own
// error; a missing slice ends the loop at once.
bool RadarSegmentationCalculator::removeChirpMeans(const qdx_Frame_R_t& frame)
{
    Qdx* sdk = m_broker->sdk();
    bool failed = false;
    for (uint32_t antenna = 0; antenna < frame.num_rx; ++antenna)
    {
        const qdx_Matrix_R_s& from = frame.mat[antenna];
        auto slice = sdk->cubeSlice(m_cube.get(), antenna);
        if (!slice.ok())
        {
            qCritical() << "Failed to get slice from cube from qdx_cube_get_slice_r method:" << slice.error;
            return false;
        }
        if (const QdxError error = sdk->copyMatrix(&from, &slice.value))
        {
            qCritical() << "Failed to copy the frame for Segmentation calculations:" << error;
            failed = true;
            continue;
        }
        for (uint32_t row = 0; row < slice.value.rows; ++row)
        {
            auto view = sdk->matrixRowView(&slice.value, row);
            if (!view.ok())
            {
                qCritical() << "Failed to get rowview value from qdx_mat_get_rowview_r method:" << view.error;
                failed = true;
                break;
            }
            const auto mean = sdk->vectorMean(&view.value);
            if (!mean.ok())
            {
                qCritical() << "Failed to get mean value from qdx_vec_mean_r method:" << mean.error;
                failed = true;
                break;
            }
            // Source and target are the same view, so the row changes in place inside the cube the
            // SDK is run on.
            if (const QdxError error = sdk->vectorSubtractScalar(&view.value, mean.value, &view.value))
            {
                qCritical() << "Failed to get vec_sub value from qdx_vec_sub_rs method:" << error;
                failed = true;
                break;
            }
        }
    }
    return !failed;
}

void RadarSegmentationCalculator::readResult(QVector<int>& segmentActivity,
                                             QVector<TrackedObject>& targets) const
{
    const qdx_Vector_R_s& segments = *m_segments;
    segmentActivity.reserve(static_cast<int>(segments.len));
    for (uint32_t i = 0; i < segments.len; ++i)
        segmentActivity.append(static_cast<int>(segments.data[i * segments.stride]));

    const qdx_Matrix_R_s& tracks = *m_tracks;
    for (uint32_t row = 0; row < tracks.rows && tracks.cols >= 4; ++row)
    {
        // The stride counts floats from row to row; the cast keeps the product from wrapping at 32
        // bits.
        const float* values = tracks.data + static_cast<size_t>(row) * tracks.stride;
        // Ids start at 1, so 0 marks the first unused row: ids 2, 5, 0 give two targets.
        if (values[0] == 0.0f)
            break;
        targets.append({static_cast<int32_t>(values[0]), values[1], values[2], values[3]});
    }
}
