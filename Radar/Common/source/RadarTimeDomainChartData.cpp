/*
 * Gives a chart its points on demand. The owner sets a frame and a chirp list, then asks for one
 * iterator per series: antennas come first, and the index after the last antenna is the marker
 * series. An antenna iterator shares the frame and copies the chirp list, so a walk in progress
 * survives a later clear or setFrame.
 */
#include <Radar/Common/RadarTimeDomainChartData.h>

namespace
{
// Walks the listed chirps of one antenna matrix one after the other, with
// x = 1, 2, 3, ... across chirps. The walk ends at the first listed chirp
// that the matrix does not hold, so nothing outside the frame is read.
class TimeDomainIterator : public ISeriesChartData::Iterator
{
public:
    TimeDomainIterator(std::shared_ptr<const qdx_Frame_R_t> frame, int antenna, QVector<int> chirps)
        : m_frame(std::move(frame)), m_matrix(&m_frame->mat[antenna]), m_chirps(std::move(chirps))
    {
        m_valid = !m_chirps.isEmpty() && holds(m_chirps.front());
        if (m_valid)
            m_row = static_cast<uint32_t>(m_chirps.front() - 1);
    }

    bool hasNext() override { return m_valid && m_sample < m_matrix->cols; }

    QPointF next() override
    {
        // The row start is computed in size_t so that large frames do not overflow 32 bits. Row 2,
        // stride 64 and sample 5 give element 133.
        const QPointF point(m_x, m_matrix->data[static_cast<size_t>(m_row) * m_matrix->stride + m_sample]);
        ++m_x;
        ++m_sample;
        // Moves on as soon as a chirp's last sample is taken, so hasNext is already right for the
        // next call. After the last listed chirp m_sample stays at cols, which ends the walk.
        if (m_sample >= m_matrix->cols && m_nextChirp < m_chirps.size())
        {
            const int chirp = m_chirps[m_nextChirp++];
            if (holds(chirp))
            {
                m_row = static_cast<uint32_t>(chirp - 1);
                m_sample = 0;
            }
            else
            {
                m_valid = false;
            }
        }
        return point;
    }

private:
    bool holds(int chirp) const { return chirp >= 1 && static_cast<uint32_t>(chirp) <= m_matrix->rows; }

    // Must stay declared before m_matrix, whose initializer reads the frame through this member.
    std::shared_ptr<const qdx_Frame_R_t> m_frame;
    const qdx_Matrix_R_s* m_matrix;
    QVector<int> m_chirps;
    bool m_valid = false;
    uint32_t m_row = 0;
    uint32_t m_sample = 0;
    // Starts at 1 because the constructor has already taken entry 0.
    int m_nextChirp = 1;
    double m_x = 1.0;
};

// One point on the zero line at the end of every listed chirp but the last.
class ChirpMarkerIterator : public ISeriesChartData::Iterator
{
public:
    ChirpMarkerIterator(uint32_t step, int count) : m_step(step), m_count(count) {}

    bool hasNext() override { return m_given < m_count; }

    QPointF next() override
    {
        ++m_given;
        // With 64 samples per chirp and three listed chirps, the markers stand at x = 64 and 128,
        // each on the last sample of a chirp.
        return QPointF(static_cast<double>(m_step) * m_given, 0.0);
    }

private:
    uint32_t m_step;
    int m_count;
    int m_given = 0;
};
} // namespace

RadarTimeDomainChartData::RadarTimeDomainChartData(bool withChirpMarkers)
    : m_withChirpMarkers(withChirpMarkers)
{
}

int RadarTimeDomainChartData::seriesCount()
{
    return m_seriesCount + (m_withChirpMarkers ? 1 : 0);
}

void RadarTimeDomainChartData::clear()
{
    m_seriesCount = 0;
    m_frame.reset();
}

void RadarTimeDomainChartData::reset(int seriesCount)
{
    // Has to come first, since clear also zeroes the count. The chirp list pointer is kept.
    clear();
    m_seriesCount = seriesCount;
}

void RadarTimeDomainChartData::setFrame(std::shared_ptr<const qdx_Frame_R_t> frame)
{
    m_frame = std::move(frame);
}

void RadarTimeDomainChartData::setChirps(const QVector<int>* chirps)
{
    m_chirps = chirps;
}

ISeriesChartData::Iterator* RadarTimeDomainChartData::iterator(int series)
{
    // Null means there is nothing to draw. An iterator is created with new and not kept here, so
    // deleting it falls to the caller.
    if (!m_frame || !m_frame->mat || series < 0)
        return nullptr;
    const int antennas = m_frame->num_rx;
    if (series > antennas)
        return nullptr;
    if (m_chirps && !m_chirps->isEmpty())
    {
        if (series < antennas)
            return new TimeDomainIterator(m_frame, series, *m_chirps);
        if (antennas == 0)
            return nullptr;
        return new ChirpMarkerIterator(m_frame->mat[0].cols, m_chirps->size() - 1);
    }
    // With no chirps listed, a chart without markers falls back to chirp 1, while one with markers
    // shows nothing.
    if (m_withChirpMarkers || series == antennas)
        return nullptr;
    return new TimeDomainIterator(m_frame, series, QVector<int>{1});
}
