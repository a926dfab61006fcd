/*
 * Serves the first pulse of the latest frame as two chart series through iterators. Call reset
 * before setFrame, since reset drops the frame; iterators already handed out keep their own
 * reference.
 */
#include <Radar/Doppler/ZD52/StandardMode/ZD52STimeDomainChartData.h>

namespace
{
// Walks the first row of the first pulse; holds the frame so that a newer
// frame set meanwhile does not pull the samples away.
class PulseIterator : public ISeriesChartData::Iterator
{
public:
    PulseIterator(std::shared_ptr<const qdx_Velume_Frame_C_t> frame, bool imaginary)
        : m_frame(std::move(frame)), m_pulse(&m_frame->mat[0]), m_imaginary(imaginary)
    {
    }

    bool hasNext() override { return m_pulse->data && m_sample < m_pulse->cols; }

    QPointF next() override
    {
        const qdx_Complex_t& value = m_pulse->data[m_sample];
        // Advancing before the point is built makes x start at 1: index 0 gives x = 1 with the
        // value of sample 0.
        ++m_sample;
        return QPointF(static_cast<double>(m_sample), m_imaginary ? value.im : value.re);
    }

private:
    std::shared_ptr<const qdx_Velume_Frame_C_t> m_frame;
    const qdx_Matrix_C_s* m_pulse;
    bool m_imaginary;
    uint32_t m_sample = 0;
};
} // namespace

void ZD52STimeDomainChartData::clear()
{
    m_seriesCount = 0;
    m_frame.reset();
}

void ZD52STimeDomainChartData::reset(int seriesCount)
{
    clear();
    m_seriesCount = seriesCount;
}

void ZD52STimeDomainChartData::setFrame(std::shared_ptr<const qdx_Velume_Frame_C_t> frame)
{
    m_frame = std::move(frame);
}

ISeriesChartData::Iterator* ZD52STimeDomainChartData::iterator(int series)
{
    // Without a usable frame there is no iterator, so callers must check for null; one that is
    // returned is theirs to delete.
    if (!m_frame || m_frame->num_pulses == 0 || !m_frame->mat || (series != 0 && series != 1))
        return nullptr;
    return new PulseIterator(m_frame, series == 1);
}
