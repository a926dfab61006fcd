#pragma once
// Spectra drawn over a common x axis, one series per spectrum.

#include <ISeriesChartData.h>

#include <QMutex>
#include <QVector>
#include <memory>

#include <qdx/types.h>

class RadarFrequencyDomainChartData : public ISeriesChartData
{
public:
    using Spectra = QVector<std::shared_ptr<const qdx_Vector_R_s>>;

    RadarFrequencyDomainChartData() = default;

    bool isValid() override { return true; }
    int seriesCount() override { return m_seriesCount; }
    Iterator* iterator(int series) override;
    void clear() override;

    void reset(int seriesCount);
    // Takes the spectra by shared pointer; their data is not copied.
    void setData(Spectra spectra);
    void setAxis(const qdx_Math_Axis_Spec_s& axis);

private:
    int m_seriesCount = 0;
    Spectra m_spectra;
    float m_axisMin = 0.0f;
    float m_axisMax = 0.0f;
    float m_axisStep = 0.0f;
    // The axis may be set from the configuration path while a chart iterates.
    mutable QMutex m_axisMutex;
};
