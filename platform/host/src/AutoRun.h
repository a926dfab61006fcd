#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

class Host;
class SeriesPlot;

// Test control of the program (not used by the harness): with
// SORVAN_HOST_AUTORUN=<n> the host connects the first device as soon as the
// device list has one, counts how often the charts of the open workspace
// views read data with points, and quits through the window once every one
// of them has read data and one of them n times. It logs what it does, so that a test that starts
// the real program can follow it from the log.
class AutoRun : public QObject
{
    Q_OBJECT

public:
    // Null when the variable is unset; a value that is not a positive
    // number is logged as critical and also gives null.
    static std::unique_ptr<AutoRun> fromEnvironment(Host& host);

    AutoRun(Host& host, int readings);

private:
    void connectFirstDevice();
    void watchCharts();
    void onChartRead(const QString& viewId, SeriesPlot* plot);
    void finish();

    Host& m_host;
    const int m_readings;
    bool m_connectRequested = false;
    bool m_finished = false;
    // Per chart: the workspace view it lies in and its readings with data.
    QMap<SeriesPlot*, QString> m_watched;
    QMap<QString, int> m_fed;
    // The views are created by the window after the connection; they are
    // looked for while the program runs.
    QTimer m_scan;
};
