#pragma once

#include <Core/CoreExport.h>

#include <QObject>
#include <QString>

#include <functional>

// A display unit: its factor, label, number of decimals and the conversions
// to and from the base unit of its quantity (metre, metre per second,
// degree Celsius).
class SORVAN_CORE_EXPORT Unit : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double factor READ getFactor WRITE setFactor NOTIFY unitFactorChanged)
    Q_PROPERTY(QString label READ getLabel WRITE setLabel NOTIFY unitLabelChanged)
    Q_PROPERTY(quint8 precision READ getPrecision WRITE setPrecision NOTIFY unitPrecisionChanged)

public:
    using Converter = std::function<double(double)>;

    // The base unit itself: factor 1, no label, identity conversions.
    explicit Unit(QObject* parent = nullptr);
    Unit(double factor, const QString& label, quint8 precision, Converter converterTo,
         Converter converterFrom, QObject* parent = nullptr);
    ~Unit() override;

    // Copies all five fields without emitting any of this unit's signals.
    void copyFrom(const Unit& other);
    // Same factor, label and precision; the converters are not compared.
    bool isSameAs(const Unit& other) const;

    Q_INVOKABLE double convertToBase(double number) const;
    Q_INVOKABLE double convertFromBase(double number) const;

public slots:
    double getFactor() const;
    void setFactor(double factor);
    QString getLabel() const;
    void setLabel(QString label);
    quint8 getPrecision() const;
    void setPrecision(quint8 precision);
    Converter getConverterTo() const;
    Converter getConverterFrom() const;

signals:
    void unitFactorChanged();
    void unitLabelChanged();
    void unitPrecisionChanged();

private:
    double m_factor = 1.0;
    QString m_label;
    quint8 m_precision = 0;
    Converter m_converterTo;
    Converter m_converterFrom;
};
