/*
 * Keeps the antenna mask and announces every write to it. set, setBits, setMask and assign hand a
 * proposed mask to store, which lets the validator correct it before it is kept; setFromIndexes
 * writes the mask itself. Both ways end in notify, which emits even when the mask did not change.
 */
#include <Radar/Common/RadarAntennas.h>

#include <QDebug>

RadarAntennas::RadarAntennas(Validator validator) : m_validator(std::move(validator)) {}

bool RadarAntennas::get(size_t antennaNum) const
{
    return antennaNum < m_mask.size() && m_mask.test(antennaNum);
}

void RadarAntennas::set(size_t antennaNum, bool value)
{
    std::bitset<4> proposed = m_mask;
    // A bit outside 0..3 changes nothing here, yet the current mask still goes through the
    // validator and the signals are emitted.
    if (antennaNum < proposed.size())
        proposed.set(antennaNum, value);
    store(proposed);
}

QVector<int> RadarAntennas::getEnabled() const
{
    QVector<int> numbers;
    for (size_t i = 0; i < m_mask.size(); ++i)
    {
        if (m_mask.test(i))
            numbers.append(static_cast<int>(i) + 1);
    }
    return numbers;
}

int RadarAntennas::getNumberOfEnabled() const
{
    return static_cast<int>(m_mask.count());
}

void RadarAntennas::setBits(std::bitset<4> bits)
{
    store(bits);
}

void RadarAntennas::setMask(uint32_t mask)
{
    store(std::bitset<4>(mask & 0xFu));
}

void RadarAntennas::assign(const RadarAntennas& other)
{
    store(other.m_mask);
}

void RadarAntennas::setFromIndexes(const QVector<int>& numbers)
{
    // The length counts entries, not distinct antennas: {1, 3} sets bits 0 and 2 (mask 5), while
    // five times the number 1 is refused.
    if (numbers.size() <= static_cast<int>(m_mask.size()))
    {
        std::bitset<4> bits;
        for (int number : numbers)
        {
            if (number < 1 || number > static_cast<int>(bits.size()))
            {
                qWarning() << "Antenna number" << number << "out of range [1-4], ignored";
                continue;
            }
            bits.set(static_cast<size_t>(number - 1));
        }
        m_mask = bits;
    }
    notify();
}

void RadarAntennas::store(std::bitset<4> proposed)
{
    // The signals follow the assignment, so listeners receive the corrected mask, not the proposed
    // one.
    m_mask = m_validator ? m_validator(proposed) : proposed;
    notify();
}

void RadarAntennas::notify()
{
    emit antennasChanged(getEnabled());
    emit guiParamChanged();
}
