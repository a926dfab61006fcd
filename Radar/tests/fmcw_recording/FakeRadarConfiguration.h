/*
 * Stands in for the configuration manager with real settings objects in memory, while most
 * operations that would apply, load or save something just report failure. A test sets the
 * antennas and chirp sizes through setGeometry, and the code under test then reads them back from
 * the device configuration. The user settings carry the recording counters, which the extended
 * save writes to a file, noting the path for the test to check.
 */
#pragma once
// A configuration manager for the recording tests: a real applied device
// configuration and user settings, and an extended-file save that writes the
// recording counters, so the tests see what a recording stores.

#include <Radar/FMCW/Common/Config/IRadarConfiguration.h>
#include <Radar/FMCW/Common/Config/RadarDeviceConfiguration.h>
#include <Radar/FMCW/Common/Config/RadarUserSettings.h>

#include <Core/JSONConfigurationObject.h>

#include <QStringList>

class FakeRadarConfiguration : public IRadarConfiguration
{
public:
    // The user settings receive pointers to the range spectrum and time domain settings. Those two
    // are declared first and so are already built here, and they are destroyed after the user
    // settings; the order of the members must stay so.
    FakeRadarConfiguration()
        : m_userSettings(&m_rangeSpectrum, &m_timeDomain), m_device(nullptr), m_gui(nullptr)
    {
    }

    // Tx antennas, Rx antennas (1-based), chirps per frame, samples per chirp.
    void setGeometry(const QVector<int>& tx, const QVector<int>& rx, uint32_t chirps, uint32_t samples)
    {
        // Changes the device configuration alone; the one returned by guiConfiguration keeps its
        // initial values.
        m_device.metrics()->tx()->setFromIndexes(tx);
        m_device.metrics()->rx()->setFromIndexes(rx);
        m_device.parameters()->setNumChirpsPerFrame(chirps);
        m_device.parameters()->setNumSamplesPerChirp(samples);
    }

    RadarUserSettings* userSettings() override { return &m_userSettings; }
    RadarDeviceConfiguration* guiConfiguration() override { return &m_gui; }
    RadarDeviceConfiguration* deviceConfiguration() override { return &m_device; }
    bool applyDefaultConfiguration() override { return false; }
    bool applyGuiConfiguration() override { return false; }
    bool applyConfiguration(const QString&, bool) override { return false; }
    QString loadExtendedConfiguration(const QString&) override { return QStringLiteral("not here"); }
    QString loadPlaybackConfiguration(const QString&) override { return QStringLiteral("not here"); }
    bool saveConfiguration(const QString&) override { return false; }
    bool configurationDocument(QByteArray&) override { return false; }
    bool saveDocument(const QByteArray&, const QString&) override { return false; }
    bool saveExtendedConfiguration(const QString& path) override
    {
        // Noted before the write, so a save that fails is listed too.
        savedPaths << path;
        JSONConfigurationObject root;
        // The counters are the sole content of the file. The result of the write is passed on, so
        // a caller sees a path that cannot be written as false.
        root.addChild(m_userSettings.recording()->toCountersJsonNode());
        return root.saveToFile(path);
    }
    void revertConfiguration() override {}
    void applyRangeSpectrumConfigurationRuntime() override {}
    bool applyRangeDopplerMapConfigurationRuntime() override { return false; }
    bool checkApplicationRequirements() override { return false; }
    bool loadApplicationConfiguration(RadarConstants::Application) override { return false; }
    void resetConfiguration() override {}
    bool disableApplication() override { return false; }

    QStringList savedPaths;

private:
    RangeSpectrumUserSettings m_rangeSpectrum;
    TimeDomainUserSettings m_timeDomain{0.0f, 1.0f};
    RadarUserSettings m_userSettings;
    RadarDeviceConfiguration m_device;
    RadarDeviceConfiguration m_gui;
};
