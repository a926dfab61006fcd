#pragma once
// Shared pieces of the frame-calculator tests: the real SDK facade with
// failures on demand, and simulated boards configured for an application
// and a scene.

#include "../support/SimulatedBoards.h"
#include "DeviceTestSupport.h"

#include <Radar/FMCW/Common/Config/RadarConfiguration.h>
#include <Radar/FMCW/Common/Config/RadarDeviceConfiguration.h>
#include <Radar/FMCW/Common/RadarConfigurationUtils.h>
#include <Radar/FMCW/Common/RadarDevice.h>

#include <Core/JSONConfigurationObject.h>

#include <QSet>

#include <gtest/gtest.h>

namespace CalculatorTest
{
using DeviceTest::LogCapture;

// Rows of [id, range, angle, fourth] and segment values that a faked
// segmentation run writes.
struct FakeSegmentation
{
    QVector<QVector<float>> tracks;
    QVector<float> segments;
};

class TestQdx : public QdxKit
{
public:
    QdxResult<qdx_PresenceSensing_s*>
    createPresenceSensing(const qdx_PresenceSensing_Config_t& config) override
    {
        if (failCreate)
            return {"create refused", nullptr};
        return QdxKit::createPresenceSensing(config);
    }
    QdxError destroyPresenceSensing(qdx_PresenceSensing_s* handle) override
    {
        ++destroyed;
        QdxKit::destroyPresenceSensing(handle);
        return failDestroy ? "destroy refused" : nullptr;
    }
    QdxError runPresenceSensing(qdx_PresenceSensing_s* handle, const qdx_Matrix_R_s* input,
                                qdx_PresenceSensing_Result_t& result) override
    {
        if (failRun)
            return "run refused";
        return QdxKit::runPresenceSensing(handle, input, result);
    }

    QdxResult<qdx_RDM_s*> createRangeDopplerMap(const qdx_RDM_Config_t& config) override
    {
        if (failCreate)
            return {"create refused", nullptr};
        ++created;
        return QdxKit::createRangeDopplerMap(config);
    }
    QdxError destroyRangeDopplerMap(qdx_RDM_s* handle) override
    {
        ++destroyed;
        QdxKit::destroyRangeDopplerMap(handle);
        return failDestroy ? "destroy refused" : nullptr;
    }
    QdxError runRangeDopplerMap(qdx_RDM_s* handle, const qdx_Matrix_R_s* input,
                                qdx_Matrix_R_s* output) override
    {
        if (failRun)
            return "run refused";
        return QdxKit::runRangeDopplerMap(handle, input, output);
    }
    QdxResult<qdx_Math_Axis_Spec_s> rangeAxis(float scale, uint32_t fftSize, uint32_t samples,
                                              float bandwidthHz) override
    {
        if (failRangeAxis)
            return {"range axis refused", {}};
        return QdxKit::rangeAxis(scale, fftSize, samples, bandwidthHz);
    }
    QdxResult<qdx_Math_Axis_Spec_s> speedAxis(float scale, uint32_t fftSize, float centerHz,
                                              float prtS) override
    {
        if (failSpeedAxis)
            return {"speed axis refused", {}};
        return QdxKit::speedAxis(scale, fftSize, centerHz, prtS);
    }

    QdxResult<qdx_Segmentation_s*> createSegmentation(const qdx_Segmentation_Config_t& config) override
    {
        if (failCreate)
            return {"create refused", nullptr};
        segmentsAtCreate = config.segments_degrees ? static_cast<int>(config.segments_degrees->len) : -1;
        return QdxKit::createSegmentation(config);
    }
    QdxError destroySegmentation(qdx_Segmentation_s* handle) override
    {
        ++destroyed;
        QdxKit::destroySegmentation(handle);
        return failDestroy ? "destroy refused" : nullptr;
    }
    QdxResult<qdx_Vector_R_s> matrixRowView(const qdx_Matrix_R_s* matrix, uint32_t row) override
    {
        if (matrix && failRowViewOf == matrix->data)
            return {"row view refused", {}};
        return QdxKit::matrixRowView(matrix, row);
    }
    QdxError vectorSubtractScalar(const qdx_Vector_R_s* input, float scalar, qdx_Vector_R_s* output) override
    {
        ++subtractions;
        return QdxKit::vectorSubtractScalar(input, scalar, output);
    }
    QdxError runSegmentation(qdx_Segmentation_s* handle, const qdx_Cube_R_s* frame, qdx_Vector_R_s* segments,
                             qdx_Matrix_R_s* tracks) override
    {
        ++segmentationRuns;
        if (segmentationInput)
            *segmentationInput = *frame;
        if (failRun)
            return "run refused";
        if (!fake)
            return QdxKit::runSegmentation(handle, frame, segments, tracks);
        for (int r = 0; r < fake->tracks.size() && r < static_cast<int>(tracks->rows); ++r)
            for (int c = 0; c < fake->tracks[r].size() && c < static_cast<int>(tracks->cols); ++c)
                tracks->data[static_cast<uint32_t>(r) * tracks->stride + static_cast<uint32_t>(c)] =
                    fake->tracks[r][c];
        for (int i = 0; i < fake->segments.size() && i < static_cast<int>(segments->len); ++i)
            segments->data[static_cast<uint32_t>(i) * segments->stride] = fake->segments[i];
        return nullptr;
    }

    bool failCreate = false;
    bool failDestroy = false;
    bool failRun = false;
    bool failRangeAxis = false;
    bool failSpeedAxis = false;
    const float* failRowViewOf = nullptr; // row views of the matrix with this data fail
    const FakeSegmentation* fake = nullptr;
    qdx_Cube_R_s* segmentationInput = nullptr;
    int created = 0;
    int destroyed = 0;
    int subtractions = 0;
    int segmentationRuns = 0;
    int segmentsAtCreate = -1;
};

// A simulated ZR4310 configured for an application with its embedded
// default file. Once configured, its clock stands still and every fetch
// steps it by one frame period, so the scene moves by one frame between
// fetches however slow the machine is.
class SimulatedBoard : public ::testing::Test
{
protected:
    static constexpr const char* kUuid = "calc-zr4310";

    SimulatedBoard() { RadarTest::plugOnly({{QDX_SHIELD_TYPE_ZR4310, kUuid}}); }
    ~SimulatedBoard() override
    {
        device.disconnectDevice();
        RadarTest::resetSimulation();
    }

    void configure(RadarConstants::Application application, const char* scene)
    {
        qdx_sim_time_set_scale(10.0);
        ASSERT_TRUE(device.connectDevice(QString::fromLatin1(kUuid), QDX_SHIELD_TYPE_ZR4310));
        device.updateDeviceInfo(*cfg.deviceInfo());
        JSONConfigurationObject root;
        std::unique_ptr<JSONConfigurationObject> node = cfg.toJsonNode();
        root.addChildren(node);
        ASSERT_EQ(
            root.loadFromFile(RadarConfiguration::defaultFile(application, cfg.deviceInfo()->radarType())),
            QString());
        cfg.setApplication(application);
        device.getDefaultApplicationConfig(cfg);
        // The clock stands still from here, and the scene and the frames
        // start together: started earlier, the scene would move on by however
        // long the connection took on this machine, and the walker would
        // turn back early on a slow one.
        qdx_sim_time_set_manual(1);
        char error[256] = {};
        ASSERT_EQ(qdx_sim_scene_load_json(scene, error, sizeof(error)), 0u) << error;
        ASSERT_TRUE(device.setConfiguration(cfg));
        framePeriodMs = 1000.0 * cfg.metrics()->frameRepetitionTimeS();
        ASSERT_GT(framePeriodMs, 0.0);
        // Half a period of slack, so a period a rounding longer than the
        // configured one still has a frame due at every fetch.
        qdx_sim_time_advance_ms(framePeriodMs / 2);
    }

    SharedFrame nextFrame()
    {
        qdx_sim_time_advance_ms(framePeriodMs);
        const auto fetched = device.getFrame(cfg);
        EXPECT_TRUE(fetched.first);
        EXPECT_TRUE(fetched.second);
        return fetched.second;
    }

    TestQdx sdk;
    Broker broker{&sdk};
    RadarConfigurationUtils utils{&sdk, &broker};
    RadarDevice device{&sdk, &broker, &utils};
    RadarDeviceConfiguration cfg{&device};
    double framePeriodMs = 0.0;
};

// Scenes: one person walking slowly towards the board, and nobody.
inline constexpr const char* kWalkerScene =
    R"({"noise": 0.0005, "targets": [{"type": "walker", "path": [[0.3, 3.0], [0.3, 1.5]], "speed": 0.4}]})";
inline constexpr const char* kEmptyScene = R"({"noise": 0.0005, "targets": []})";
} // namespace CalculatorTest
