#pragma once
// The CW mode in the host's window: a board connected in CW mode, and the
// one-frame CSV files it exports read back.

#include "PluginWindow.h"

#include <Radar/FMCW/CWMode/Config/RadarCWConfig.h>
#include <Radar/FMCW/CWMode/Config/RadarDeviceCWConfig.h>
#include <Radar/FMCW/CWMode/RadarCWCoordinator.h>
#include <Radar/FMCW/CWMode/RadarCWView.h>

#include <Core/LoggingConfiguration.h>

#include <QDir>
#include <QFile>

namespace Window
{
// What an exported file says of itself and what it holds.
struct CsvExport
{
    QStringList lines;
    int headerSamples = -1; // "# Num Samples: %1"
    int dataRows = 0;       // rows after the column row
};

inline CsvExport readCsvExport(const QString& path)
{
    CsvExport result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    result.lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QString samples = QStringLiteral("# Num Samples: ");
    for (const QString& line : result.lines)
        if (line.startsWith(samples))
            result.headerSamples = line.mid(samples.size()).toInt();
    // The 37 header rows and the column row come first; an empty header row
    // holds an empty cell and is skipped by the split.
    for (const QString& line : result.lines)
        if (!line.startsWith(QLatin1Char('#')) && !line.contains(QLatin1String("Rx")))
            ++result.dataRows;
    return result;
}

class CwWindow : public PluginWindow
{
protected:
    RadarCWConfig* config() const { return cw()->config(); }
    RadarCWView* view() const { return cw()->view(); }
    RadarCWParams* edited() const { return config()->guiConfig()->params(); }
    RadarCWParams* applied() const { return config()->deviceConfig()->params(); }
    LoggingConfiguration* logging() const { return config()->userSettings()->loggingConfiguration(); }

    void connectCwBoard()
    {
        ASSERT_TRUE(plugBoards({QDX_SHIELD_TYPE_ZR4310}));
        ASSERT_TRUE(m_harness->connectDevice(m_harness->devices().last()))
            << m_harness->userMessageTexts().join('\n').toStdString();
        // As the user-mode menu does with a board open.
        if (m_radar->coordinator()->userMode() != QLatin1String("CW"))
            m_radar->coordinator()->setUserMode(QStringLiteral("CW"));
        ASSERT_TRUE(runUntil([&] { return cw()->cwCoordinator()->isConnected(); }));
        m_harness->processEvents(20);
    }

    // The CSV files in folder.
    static QStringList csvFiles(const QString& folder)
    {
        QStringList files = QDir(folder).entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
        for (QString& file : files)
            file = QDir(folder).filePath(file);
        return files;
    }
};
} // namespace Window
