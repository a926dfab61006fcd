#pragma once

#include <Core/CoreExport.h>

#include <QColor>
#include <QObject>
#include <QVector>

// Colours of the chart signals and the line width and font sizes of charts.
// The colour list only grows, so colours the user chose survive a smaller
// signal count.
class SORVAN_CORE_EXPORT ViewCustomization : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVector<QColor> signalColors READ signalColors NOTIFY signalColorsChanged)
    Q_PROPERTY(int lineWidth READ lineWidth WRITE setLineWidth NOTIFY lineWidthChanged)
    Q_PROPERTY(int titleFontSize READ titleFontSize WRITE setTitleFontSize NOTIFY titleFontSizeChanged)
    Q_PROPERTY(int axisTitleFontSize READ axisTitleFontSize WRITE setAxisTitleFontSize NOTIFY
                   axisTitleFontSizeChanged)
    Q_PROPERTY(
        int axisTickFontSize READ axisTickFontSize WRITE setAxisTickFontSize NOTIFY axisTickFontSizeChanged)
    Q_PROPERTY(int legendFontSize READ legendFontSize WRITE setLegendFontSize NOTIFY legendFontSizeChanged)

public:
    // 10 signals in the palette's colours, the default line width and fonts.
    explicit ViewCustomization(QObject* parent = nullptr);
    ~ViewCustomization() override;

    // The 10 colours given to signals in order, repeated beyond 10.
    static const QVector<QColor>& palette();

    // The first signal-count colours.
    QVector<QColor> signalColors() const;
    // Every colour stored, also those beyond the signal count.
    const QVector<QColor>& storedColors() const { return m_colors; }
    int signalCount() const { return m_signalCount; }

    int lineWidth() const { return m_lineWidth; }
    void setLineWidth(int value);
    int titleFontSize() const { return m_titleFontSize; }
    void setTitleFontSize(int value);
    int axisTitleFontSize() const { return m_axisTitleFontSize; }
    void setAxisTitleFontSize(int value);
    int axisTickFontSize() const { return m_axisTickFontSize; }
    void setAxisTickFontSize(int value);
    int legendFontSize() const { return m_legendFontSize; }
    void setLegendFontSize(int value);

    void setSignalCount(int count);
    void resetSignalCount();

    Q_INVOKABLE void resetToDefault();
    // An index outside the stored colours is logged and ignored.
    Q_INVOKABLE void setSignalColor(int index, QColor value);

signals:
    void signalColorsChanged();
    void lineWidthChanged();
    void titleFontSizeChanged();
    void axisTitleFontSizeChanged();
    void axisTickFontSizeChanged();
    void legendFontSizeChanged();

private:
    int m_signalCount = 0;
    QVector<QColor> m_colors;
    int m_lineWidth = 1;
    int m_titleFontSize = 16;
    int m_axisTitleFontSize = 16;
    int m_axisTickFontSize = 14;
    int m_legendFontSize = 14;
};
