/*
 * Stores the three numbers of a chart axis and signals each one only when it really changes, so
 * repeated copies of an unchanged SDK axis cause no updates.
 */
#include <Radar/Common/Config/MathAxis.h>

#include <qdx/types.h>

MathAxis::MathAxis(QObject* parent) : QObject(parent) {}

void MathAxis::setMin(float value)
{
    if (m_min == value)
        return;
    m_min = value;
    emit minChanged();
}

void MathAxis::setMax(float value)
{
    if (m_max == value)
        return;
    m_max = value;
    emit maxChanged();
}

void MathAxis::setStep(float value)
{
    if (m_step == value)
        return;
    m_step = value;
    emit stepChanged();
}

void MathAxis::copyFrom(const qdx_Math_Axis_Spec_s* axisSpan)
{
    if (!axisSpan)
        return;
    // Signals come one by one: a listener to minChanged still reads the old max and step.
    setMin(axisSpan->min);
    setMax(axisSpan->max);
    setStep(axisSpan->step);
}
