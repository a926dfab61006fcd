#pragma once
// People segmentation and tracking through the SDK: per frame the occupancy
// of every angular segment and the list of tracked targets.

#include <IBroker.h>

#include <QVector>

#include <cstdint>
#include <memory>

#include <qdx/radar_segmentation.h>

class SegmentationConfiguration;

class RadarSegmentationCalculator
{
public:
    // One tracked target.
    struct TrackedObject
    {
        int32_t id = 0;      // the tracker's id + 1; never 0 for a real target
        float range = 0.0f;  // metres
        float angle = 0.0f;  // degrees, 0 straight ahead, negative to the left
        float fourth = 0.0f; // the tracker's fourth value, unused by the views
    };

    struct ProcessResult
    {
        QVector<int> segmentActivity; // one per segment, non-zero = occupied
        QVector<TrackedObject> targets;
    };

    // Null when the configuration cannot be handed to the SDK or the SDK
    // refuses it.
    static std::unique_ptr<RadarSegmentationCalculator>
    create(IBroker& broker, const SegmentationConfiguration& configuration);

    // Virtual so that a derived calculator is released completely through
    // the factory's pointer.
    virtual ~RadarSegmentationCalculator();
    RadarSegmentationCalculator(const RadarSegmentationCalculator&) = delete;
    RadarSegmentationCalculator& operator=(const RadarSegmentationCalculator&) = delete;

    // Both lists empty on failure. The frame itself is never changed.
    virtual ProcessResult processData(const qdx_Frame_R_t& frame);
    // The same into the caller's lists (emptied first), whose storage is
    // reused from frame to frame; false on failure.
    bool processData(const qdx_Frame_R_t& frame, QVector<int>& segmentActivity,
                     QVector<TrackedObject>& targets);

    uint32_t maxTracks() const { return m_maxTracks; }
    uint32_t numSegments() const { return m_numSegments; }

protected:
    RadarSegmentationCalculator(IBroker* broker, qdx_Segmentation_s* handle, uint32_t maxTracks,
                                uint32_t numSegments);

private:
    // Copies the frame into the calculator's own cube and removes every
    // chirp's mean there; false when any step failed.
    bool removeChirpMeans(const qdx_Frame_R_t& frame);
    bool ensureBuffers(uint32_t rows, uint32_t cols, uint32_t slices);
    void readResult(QVector<int>& segmentActivity, QVector<TrackedObject>& targets) const;

    IBroker* m_broker;
    qdx_Segmentation_s* m_handle;
    uint32_t m_maxTracks;
    uint32_t m_numSegments;
    // Reused from frame to frame: the mean-free copy of the samples and the
    // SDK's outputs.
    std::shared_ptr<qdx_Cube_R_s> m_cube;
    std::shared_ptr<qdx_Matrix_R_s> m_tracks;
    std::shared_ptr<qdx_Vector_R_s> m_segments;
    // The last run error logged while runs keep failing; a fixed buffer, as
    // the frame path allocates nothing.
    bool m_runFailing = false;
    char m_runError[128] = {};
};
