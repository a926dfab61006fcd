#pragma once
// One chart axis: minimum, maximum and step.

#include <QObject>

struct qdx_Math_Axis_Spec_s;

class MathAxis : public QObject
{
    Q_OBJECT
    Q_PROPERTY(float min READ min NOTIFY minChanged)
    Q_PROPERTY(float max READ max NOTIFY maxChanged)
    Q_PROPERTY(float step READ step NOTIFY stepChanged)

public:
    explicit MathAxis(QObject* parent = nullptr);

    float min() const { return m_min; }
    float max() const { return m_max; }
    float step() const { return m_step; }
    void setMin(float value);
    void setMax(float value);
    void setStep(float value);
    // Takes min, max and step of an SDK axis; null changes nothing.
    void copyFrom(const qdx_Math_Axis_Spec_s* axisSpan);

signals:
    void minChanged();
    void maxChanged();
    void stepChanged();

private:
    float m_min = 0.0f;
    float m_max = 0.0f;
    float m_step = 0.0f;
};
