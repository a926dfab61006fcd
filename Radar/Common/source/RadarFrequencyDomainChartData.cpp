/*
 * Holds the spectra of a chart and hands out one iterator per series that turns bins into points.
 * reset clears everything, the axis included, so setAxis has to come after it. The mutex covers
 * the axis values alone; the spectra and the series count are read and replaced without it.
 */
#include <Radar/Common/RadarFrequencyDomainChartData.h>

#include <QMutexLocker>

namespace
{
class SpectrumIterator : public ISeriesChartData::Iterator
{
public:
    // Shares ownership of the spectrum, so a later setData or clear does not free the values while
    // a chart still walks them.
    SpectrumIterator(std::shared_ptr<const qdx_Vector_R_s> spectrum, float min, float step)
        : m_spectrum(std::move(spectrum)), m_min(min), m_step(step)
    {
    }

    bool hasNext() override { return m_spectrum->data && m_index < m_spectrum->len; }

    QPointF next() override
    {
        // x is min plus index times step: with min 0 and step 0.5, index 3 lies at 1.5.
        // Neighbouring values are stride elements apart in memory. There is no bounds check here,
        // so hasNext must have returned true.
        const QPointF point(static_cast<double>(m_index) * m_step + m_min,
                            m_spectrum->data[static_cast<size_t>(m_index) * m_spectrum->stride]);
        ++m_index;
        return point;
    }

private:
    std::shared_ptr<const qdx_Vector_R_s> m_spectrum;
    double m_min;
    double m_step;
    uint32_t m_index = 0;
};
} // namespace

void RadarFrequencyDomainChartData::clear()
{
    m_seriesCount = 0;
    m_spectra.clear();
    QMutexLocker lock(&m_axisMutex);
    m_axisMin = m_axisMax = m_axisStep = 0.0f;
}

void RadarFrequencyDomainChartData::reset(int seriesCount)
{
    clear();
    m_seriesCount = seriesCount;
}

void RadarFrequencyDomainChartData::setData(Spectra spectra)
{
    m_spectra = std::move(spectra);
}

void RadarFrequencyDomainChartData::setAxis(const qdx_Math_Axis_Spec_s& axis)
{
    QMutexLocker lock(&m_axisMutex);
    m_axisMin = axis.min;
    m_axisMax = axis.max;
    m_axisStep = axis.step;
}

ISeriesChartData::Iterator* RadarFrequencyDomainChartData::iterator(int series)
{
    // Checked against the spectra really present, as reset can announce more series than setData
    // delivers.
    if (series < 0 || series >= m_spectra.size() || !m_spectra[series])
        return nullptr;
    float min = 0.0f;
    float step = 0.0f;
    {
        QMutexLocker lock(&m_axisMutex);
        min = m_axisMin;
        step = m_axisStep;
    }
    // The iterator keeps its own copy of min and step, so a later setAxis does not bend a curve
    // half drawn. No pointer to it is kept here; releasing it is up to the caller.
    return new SpectrumIterator(m_spectra[series], min, step);
}
