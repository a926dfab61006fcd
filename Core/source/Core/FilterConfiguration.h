/*
 * Holds one filter description as five separately stored values, each with a getter, a setter and
 * a change signal that bindings follow. The three frequencies exist side by side whatever the type
 * is, so a reader has to look at the type as well as the numbers.
 */
#pragma once

#include <Core/CoreExport.h>

#include <QObject>
#include <QStringList>

// The description of a signal filter: order, type and cut-off frequencies.
class SORVAN_CORE_EXPORT FilterConfiguration : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int order READ order WRITE setOrder NOTIFY orderChanged)
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(float lowCutoffFrequencyHz READ lowCutoffFrequencyHz WRITE setLowCutoffFrequencyHz NOTIFY
                   lowCutoffFrequencyHzChanged)
    Q_PROPERTY(float highCutoffFrequencyHz READ highCutoffFrequencyHz WRITE setHighCutoffFrequencyHz NOTIFY
                   highCutoffFrequencyHzChanged)
    Q_PROPERTY(float cutoffFrequencyHz READ cutoffFrequencyHz WRITE setCutoffFrequencyHz NOTIFY
                   cutoffFrequencyHzChanged)

public:
    explicit FilterConfiguration(QObject* parent = nullptr);
    ~FilterConfiguration() override;

    // The member keys: "order", "type", "lowCutoffFrequencyHz",
    // "highCutoffFrequencyHz", "cutoffFrequencyHz".
    static const QStringList& keys();
    // "Low Pass", "High Pass", "Band Pass".
    static const QStringList& filterTypes();

    // The getters read their fields without a lock, so they must not run while another thread
    // calls a setter.
    int order() const { return m_order; }
    void setOrder(int order);
    QString type() const { return m_type; }
    void setType(const QString& type);
    float lowCutoffFrequencyHz() const { return m_lowCutoffFrequencyHz; }
    void setLowCutoffFrequencyHz(float value);
    float highCutoffFrequencyHz() const { return m_highCutoffFrequencyHz; }
    void setHighCutoffFrequencyHz(float value);
    float cutoffFrequencyHz() const { return m_cutoffFrequencyHz; }
    void setCutoffFrequencyHz(float value);

signals:
    void orderChanged();
    void typeChanged();
    void lowCutoffFrequencyHzChanged();
    void highCutoffFrequencyHzChanged();
    void cutoffFrequencyHzChanged();

private:
    int m_order = 1;
    // Empty in a new object, which is none of the names listed for filterTypes(); a type has to be
    // set before the description names a filter.
    QString m_type;
    // A float holds whole hertz exactly up to 16777216; 16777217 would be stored as 16777216.
    float m_lowCutoffFrequencyHz = 0.0f;
    float m_highCutoffFrequencyHz = 0.0f;
    float m_cutoffFrequencyHz = 0.0f;
};
