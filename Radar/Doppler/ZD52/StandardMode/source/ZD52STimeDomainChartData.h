#pragma once
// I and Q samples of the first pulse of a Doppler frame: series 0 holds the
// real parts (I), series 1 the imaginary parts (Q), with x = 1 .. N.

#include <ISeriesChartData.h>

#include <memory>

#include <qdx/frame.h>

class ZD52STimeDomainChartData : public ISeriesChartData
{
public:
    ZD52STimeDomainChartData() = default;

    bool isValid() override { return true; }
    int seriesCount() override { return m_seriesCount; }
    Iterator* iterator(int series) override;
    void clear() override;

    void reset(int seriesCount);
    void setFrame(std::shared_ptr<const qdx_Velume_Frame_C_t> frame);

private:
    int m_seriesCount = 0;
    std::shared_ptr<const qdx_Velume_Frame_C_t> m_frame;
};
