/*
 * Describes a unit by factor, label and precision, together with two functions that convert to and
 * from its base unit. Conversions go through those functions alone and do not read the factor. The
 * setters emit their signal only when the value differs, whereas copyFrom replaces everything
 * silently and leaves the announcement to its caller.
 */
#include <Core/Unit.h>

#include <utility>

namespace
{
double identity(double value)
{
    return value;
}
} // namespace

Unit::Unit(QObject* parent) : QObject(parent), m_converterTo(identity), m_converterFrom(identity) {}

// An empty converter is replaced by identity, so the convert methods can call theirs without a
// check.
Unit::Unit(double factor, const QString& label, quint8 precision, Converter converterTo,
           Converter converterFrom, QObject* parent)
    : QObject(parent), m_factor(factor), m_label(label), m_precision(precision),
      m_converterTo(converterTo ? std::move(converterTo) : Converter(identity)),
      m_converterFrom(converterFrom ? std::move(converterFrom) : Converter(identity))
{
}

Unit::~Unit() = default;

void Unit::copyFrom(const Unit& other)
{
    if (&other == this)
        return;
    m_factor = other.m_factor;
    m_label = other.m_label;
    m_precision = other.m_precision;
    m_converterTo = other.m_converterTo;
    m_converterFrom = other.m_converterFrom;
}

bool Unit::isSameAs(const Unit& other) const
{
    // The converters are left out, as function objects cannot be compared; units that differ only
    // in them count as the same.
    return m_factor == other.m_factor && m_label == other.m_label && m_precision == other.m_precision;
}

double Unit::convertToBase(double number) const
{
    return m_converterTo(number);
}

double Unit::convertFromBase(double number) const
{
    return m_converterFrom(number);
}

double Unit::getFactor() const
{
    return m_factor;
}

void Unit::setFactor(double factor)
{
    if (m_factor == factor)
        return;
    m_factor = factor;
    emit unitFactorChanged();
}

QString Unit::getLabel() const
{
    return m_label;
}

void Unit::setLabel(QString label)
{
    if (m_label == label)
        return;
    // The label was taken by value, so it can be moved into place after the comparison.
    m_label = std::move(label);
    emit unitLabelChanged();
}

quint8 Unit::getPrecision() const
{
    return m_precision;
}

void Unit::setPrecision(quint8 precision)
{
    if (m_precision == precision)
        return;
    m_precision = precision;
    emit unitPrecisionChanged();
}

Unit::Converter Unit::getConverterTo() const
{
    return m_converterTo;
}

Unit::Converter Unit::getConverterFrom() const
{
    return m_converterFrom;
}
