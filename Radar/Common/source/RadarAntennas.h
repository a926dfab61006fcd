#pragma once
// A set of up to four antennas stored as a 4-bit mask; bit i stands for
// antenna i+1. get/set take the 0-based bit, lists use 1-based numbers.
// Every new mask passes through the validator, which may correct it.

#include <QObject>
#include <QVector>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>

class RadarAntennas : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int numberOfEnabled READ getNumberOfEnabled NOTIFY antennasChanged)

public:
    using Validator = std::function<std::bitset<4>(std::bitset<4>)>;

    explicit RadarAntennas(Validator validator = {});

    Q_INVOKABLE bool get(size_t antennaNum) const;
    Q_INVOKABLE void set(size_t antennaNum, bool value);
    Q_INVOKABLE QVector<int> getEnabled() const;
    Q_INVOKABLE int getNumberOfEnabled() const;

    void setBits(std::bitset<4> bits);
    // Only the low 4 bits count.
    void setMask(uint32_t mask);
    void assign(const RadarAntennas& other);
    // The mask becomes exactly the listed antennas (1..4); the validator is
    // not applied. Numbers outside 1..4 are skipped; a list of five or more
    // numbers leaves the mask unchanged.
    void setFromIndexes(const QVector<int>& numbers);

    std::bitset<4> bits() const { return m_mask; }
    uint32_t mask() const { return static_cast<uint32_t>(m_mask.to_ulong()); }

    bool operator==(const RadarAntennas& other) const { return m_mask == other.m_mask; }
    bool operator!=(const RadarAntennas& other) const { return m_mask != other.m_mask; }

signals:
    void antennasChanged(QVector<int> indexes);
    void guiParamChanged();

private:
    void store(std::bitset<4> proposed);
    void notify();

    Validator m_validator;
    std::bitset<4> m_mask;
};
