#pragma once
// Raw samples of selected chirps of an FMCW frame: one series per Rx
// antenna, optionally followed by a series of chirp markers.

#include <ISeriesChartData.h>

#include <QVector>
#include <memory>

#include <qdx/frame.h>

class RadarTimeDomainChartData : public ISeriesChartData
{
public:
    explicit RadarTimeDomainChartData(bool withChirpMarkers);

    bool isValid() override { return true; }
    int seriesCount() override;
    Iterator* iterator(int series) override;
    void clear() override;

    void reset(int seriesCount);
    void setFrame(std::shared_ptr<const qdx_Frame_R_t> frame);
    // 1-based chirp numbers in display order; not owned, must outlive this.
    void setChirps(const QVector<int>* chirps);

private:
    int m_seriesCount = 0;
    const QVector<int>* m_chirps = nullptr;
    std::shared_ptr<const qdx_Frame_R_t> m_frame;
    bool m_withChirpMarkers;
};
