/*
 * Moves radar settings between files, an edited configuration and the one in force on the board.
 * File loads fill m_guiConfiguration through a temporary JSON tree; applyGuiConfiguration offers
 * it to the configurator and copies it to m_deviceConfiguration only after that succeeds. The save
 * methods write m_deviceConfiguration, so edits that were not applied do not reach a file. Loading
 * a recording is the exception: it fills both sides without calling the configurator. The loaders
 * of recordings return an error text, empty on success, while the other file operations return a
 * bool and raise an event on a file error.
 */
#include <Radar/FMCW/Common/Config/RadarConfiguration.h>

#include <Radar/Common/Config/ConfigurationDocumentWriter.h>
#include <Radar/Common/Config/RangeSpectrumUserSettings.h>
#include <Radar/FMCW/Common/FmcwConfigResources.h>
#include <Radar/FMCW/Common/IRadarConfigurator.h>

#include <Core/JSONConfigurationObject.h>
#include <Core/JSONVersion.h>

#include <qdx/device.h>

#include <QDebug>

namespace
{
const QString kUnknownDevice = QStringLiteral("Unknown radar device");

// The children of node (a configuration's outer object) at the top level of
// root, as in files.
void addTopLevel(JSONConfigurationObject& root, std::unique_ptr<JSONConfigurationObject> node)
{
    root.addChildren(node);
}

// Nests the bandwidth node inside the segmentation object. The extended file is both written and
// read through this helper, which keeps the two shapes equal; the plain configuration file goes
// without the bandwidth part.
std::unique_ptr<JSONConfigurationObject> segmentationWithBandwidth(SegmentationConfiguration& segmentation)
{
    std::unique_ptr<JSONConfigurationObject> node = segmentation.toJsonNode();
    node->addChild(segmentation.toBandwidthJsonNode());
    return node;
}
} // namespace

// Paths that begin with ":/" name Qt resources inside the binary, not files on disk.
const QString RadarConfiguration::kDefaultZR4330 = QStringLiteral(":/json/config/defaultConfigZR4330.json");
const QString RadarConfiguration::kDefaultZR4310 = QStringLiteral(":/json/config/defaultConfigZR4310.json");
const QString RadarConfiguration::kDefaultZR4311P = QStringLiteral(":/json/config/defaultConfigZR4311P.json");
const QString RadarConfiguration::kDefaultPresenceSensingZR4310 =
    QStringLiteral(":/json/config/defaultConfigPS_ZR4310.json");
const QString RadarConfiguration::kDefaultPresenceSensingZR4311P =
    QStringLiteral(":/json/config/defaultConfigPS_ZR4311P.json");
const QString RadarConfiguration::kDefaultSegmentationZR4310 =
    QStringLiteral(":/json/config/defaultConfigSeg_ZR4310.json");

// Both configurations share one recalculation handler.
RadarConfiguration::RadarConfiguration(IRadarConfigurator* configurator,
                                       IRecalcConfigurationHandler* recalcHandler,
                                       RadarConfigurationUtils* utils,
                                       RangeSpectrumUserSettings* rangeSpectrum,
                                       TimeDomainUserSettings* timeDomain)
    : m_configurator(configurator), m_utils(utils), m_userSettings(rangeSpectrum, timeDomain),
      m_guiConfiguration(recalcHandler), m_deviceConfiguration(recalcHandler)
{
    // The embedded defaults are read from here on.
    initFmcwConfigResources();
    RangeDopplerUserSettings* rangeDoppler = m_userSettings.rangeDoppler();
    // The signals come from the device configuration, so antenna edits that are not applied yet
    // leave the active indexes alone. A direct connection runs the slot inside the emit, so the
    // indexes are up to date before the code that changed the antennas goes on.
    connect(m_deviceConfiguration.metrics()->rx(), &RadarAntennas::antennasChanged, rangeDoppler,
            &RangeDopplerUserSettings::updateRxActiveIndexes, Qt::DirectConnection);
    connect(m_deviceConfiguration.metrics()->tx(), &RadarAntennas::antennasChanged, rangeDoppler,
            &RangeDopplerUserSettings::updateTxActiveIndexes, Qt::DirectConnection);
}

RadarConfiguration::~RadarConfiguration() = default;

QString RadarConfiguration::jsonType(RadarConstants::RadarType type)
{
    switch (type)
    {
    case RadarConstants::ZR4330:
        return QStringLiteral("ZR4330");
    case RadarConstants::ZR4310:
        return QStringLiteral("ZR4310");
    case RadarConstants::ZR4311P:
        return QStringLiteral("ZR4311P");
    // An unknown chip yields an empty string, which callers test before they use the name.
    case RadarConstants::Unknown:
        break;
    }
    return {};
}

QString RadarConfiguration::extendedJsonType(RadarConstants::RadarType type)
{
    const QString plain = jsonType(type);
    // Without this test an unknown chip would get the name "_Extended", which is not empty and
    // would pass the callers' checks.
    return plain.isEmpty() ? QString() : plain + QStringLiteral("_Extended");
}

// Looks the name up by building the extended name of each chip, so the spelling stays in one
// place. "ZR4311P_Extended" fails against the first entry and matches the second, giving
// QDX_DEVICE_TYPE_ZR4311P. A plain "ZR4310" matches none and gives QDX_DEVICE_TYPE_UNKNOWN.
uint32_t RadarConfiguration::deviceTypeOfExtendedJsonType(const QString& type)
{
    const std::pair<RadarConstants::RadarType, uint32_t> chips[] = {
        {RadarConstants::ZR4310, QDX_DEVICE_TYPE_ZR4310},
        {RadarConstants::ZR4311P, QDX_DEVICE_TYPE_ZR4311P},
        {RadarConstants::ZR4330, QDX_DEVICE_TYPE_ZR4330}};
    for (const auto& chip : chips)
        if (extendedJsonType(chip.first) == type)
            return chip.second;
    return QDX_DEVICE_TYPE_UNKNOWN;
}

// Built on the first call and kept, so the returned reference stays valid. The save methods write
// "1.0" as a literal of their own; a new format version has to change there as well as here.
const QMap<QString, QString>& RadarConfiguration::versions()
{
    static const QMap<QString, QString> table{{QStringLiteral("ZR4330"), QStringLiteral("1.0")},
                                              {QStringLiteral("ZR4310"), QStringLiteral("1.0")},
                                              {QStringLiteral("ZR4311P"), QStringLiteral("1.0")},
                                              {QStringLiteral("ZR4330_Extended"), QStringLiteral("1.0")},
                                              {QStringLiteral("ZR4310_Extended"), QStringLiteral("1.0")},
                                              {QStringLiteral("ZR4311P_Extended"), QStringLiteral("1.0")}};
    return table;
}

// The application decides first, and the chip only where the application leaves a choice. Presence
// sensing on a ZR4330 gets the ZR4310 presence file, and segmentation gets its ZR4310 file on
// every chip. With no application, an unknown chip falls back to the plain ZR4310 file.
QString RadarConfiguration::defaultFile(RadarConstants::Application application,
                                        RadarConstants::RadarType type)
{
    switch (application)
    {
    case RadarConstants::PresenceSensing:
        return type == RadarConstants::ZR4311P ? kDefaultPresenceSensingZR4311P
                                               : kDefaultPresenceSensingZR4310;
    case RadarConstants::Segmentation:
        return kDefaultSegmentationZR4310;
    case RadarConstants::None:
        break;
    }
    switch (type)
    {
    case RadarConstants::ZR4330:
        return kDefaultZR4330;
    case RadarConstants::ZR4311P:
        return kDefaultZR4311P;
    case RadarConstants::ZR4310:
    case RadarConstants::Unknown:
        break;
    }
    return kDefaultZR4310;
}

void RadarConfiguration::raise(RadarEventCode code, const QString& message, const QString& details)
{
    emit triggerEvent(code, message, details);
}

void RadarConfiguration::adaptFftSettings()
{
    const RadarDeviceParameters* parameters = m_guiConfiguration.parameters();
    // The range spectrum settings may be absent, hence the test.
    if (RangeSpectrumUserSettings* rangeSpectrum = m_userSettings.rangeSpectrum())
        rangeSpectrum->setNumSamples(parameters->numSamplesPerChirp(), parameters->numChirpsPerFrame());
    m_userSettings.rangeDoppler()->setNumSamples(parameters->numSamplesPerChirp(),
                                                 parameters->numChirpsPerFrame());
}

bool RadarConfiguration::applyDefaultConfiguration()
{
    // Defaults are loaded for the application in force on the device; another one chosen only in
    // the edited configuration is dropped here.
    m_guiConfiguration.setApplication(m_deviceConfiguration.application());
    if (!loadApplicationConfiguration(m_guiConfiguration.application()))
        return false;
    return applyGuiConfiguration();
}

// The configurator goes first: if it is missing or refuses, the method returns before the device
// configuration changes, so that still describes the last applied state. The edited values stay as
// they are, and revertConfiguration can discard them.
bool RadarConfiguration::applyGuiConfiguration()
{
    if (!m_configurator || !m_configurator->setConfiguration(m_guiConfiguration))
        return false;
    adaptFftSettings();
    // Has to run before the copy below, so that the device configuration receives the updated
    // segmentation values too.
    m_guiConfiguration.segmentation()->updateFromDeviceConfiguration(m_guiConfiguration);
    m_deviceConfiguration.assign(m_guiConfiguration);
    emit deviceConfigurationUpdated(&m_deviceConfiguration);
    // Copying back after the signal lets the edited side take over what a directly connected slot
    // changed in the device configuration.
    m_guiConfiguration.assign(m_deviceConfiguration);
    return true;
}

// Loads a file into the edited configuration only; sending it to the board is left to
// applyGuiConfiguration. A default, or any file while no application is in force, is read as a
// whole. Otherwise just the metrics and the section of the running application are read, and the
// result must meet that application's requirements.
bool RadarConfiguration::applyConfiguration(const QString& path, bool isDefault)
{
    const RadarConstants::RadarType chip = m_guiConfiguration.deviceInfo()->radarType();
    // Both the plain and the extended type of the current chip are accepted, so the extended file
    // of a recording can serve as a configuration file as well.
    const QStringList accepted{jsonType(chip), extendedJsonType(chip)};

    if (isDefault || m_deviceConfiguration.application() == RadarConstants::None)
    {
        // An unknown chip has no type name to compare a file with, so the load stops before the
        // file is opened.
        if (accepted.first().isEmpty() || accepted.last().isEmpty())
        {
            raise(RadarEventCode::Error, kUnknownDevice);
            return false;
        }
        JSONConfigurationObject root;
        addTopLevel(root, m_guiConfiguration.toJsonNode());
        const QString error = loadTypedConfigurationFile(path, accepted, root, versions());
        if (!error.isEmpty())
        {
            raise(RadarEventCode::Error, QStringLiteral("Cannot load configuration"), error);
            return false;
        }
        // The requirements are not checked on this path. checkApplicationRequirements itself loads
        // defaults through here when the two applications differ, so a call at this point could
        // recurse without end.
        return true;
    }

    // A user file while an application runs: its metrics and the settings of
    // that application.
    m_guiConfiguration.setApplication(m_deviceConfiguration.application());
    JSONConfigurationObject root;
    root.addChild(m_guiConfiguration.metrics()->toJsonNode());
    switch (m_guiConfiguration.application())
    {
    case RadarConstants::PresenceSensing:
        root.addChild(m_guiConfiguration.presencesensing()->toJsonNode());
        break;
    case RadarConstants::Segmentation:
        root.addChild(m_guiConfiguration.segmentation()->toJsonNode());
        break;
    // The first branch has already dealt with None; the case keeps the switch complete.
    case RadarConstants::None:
        return false;
    }
    const QString error = loadTypedConfigurationFile(path, accepted, root, versions());
    if (!error.isEmpty())
    {
        raise(RadarEventCode::Error, QStringLiteral("Cannot load application configuration"), error);
        return false;
    }
    // Both sides now name the same application, so the check judges the values just read instead
    // of loading defaults over them.
    return checkApplicationRequirements();
}

// Fills the edited configuration with the defaults of an application. The board is not touched, so
// the caller still has to apply the result.
bool RadarConfiguration::loadApplicationConfiguration(RadarConstants::Application application)
{
    const QString file = defaultFile(application, m_guiConfiguration.deviceInfo()->radarType());
    const bool loaded = applyConfiguration(file, true);
    if (loaded)
    {
        // Default settings count as optimal without a comparison by areMetricsOptimal.
        m_guiConfiguration.setOptimalAppConfig(true);
        if (m_configurator)
            m_configurator->getDefaultApplicationConfig(m_guiConfiguration);
        // Recalculation comes last, after both the file and the configurator have had their turn,
        // so that derived values fit the final settings.
        m_guiConfiguration.recalcConfig();
    }
    return loaded;
}

// Works in two ways. If the edited application is the one already in force, its antenna and timing
// rules are checked against the edited metrics. If it differs, the application was newly chosen
// and its defaults are loaded instead. The detection range check for presence sensing follows in
// both cases.
bool RadarConfiguration::checkApplicationRequirements()
{
    bool result = true;
    const RadarConstants::Application application = m_guiConfiguration.application();
    const Metrics* metrics = m_guiConfiguration.metrics();
    if (application == m_deviceConfiguration.application())
    {
        const RadarConstants::RadarType chip = m_guiConfiguration.deviceInfo()->radarType();
        if (application == RadarConstants::PresenceSensing)
        {
            // Exactly one receiver must be enabled: none is refused just like two.
            if (metrics->rx()->getNumberOfEnabled() != 1)
            {
                raise(RadarEventCode::Error,
                      QStringLiteral("Presence Sensing requires only one active Rx antenna"));
                return false;
            }
            // Metrics that differ from the default clear the flag and raise a warning, but the
            // check as a whole still succeeds.
            m_guiConfiguration.setOptimalAppConfig(
                areMetricsOptimal(defaultFile(application, chip), QStringLiteral("Presence Sensing")));
        }
        else if (application == RadarConstants::Segmentation)
        {
            const RadarAntennas* rx = metrics->rx();
            // Indexes count from 0, so 0 and 2 are the Rx1 and Rx3 of the message. Having all
            // three enabled fails because of index 1.
            const bool antennas = rx->get(0) && !rx->get(1) && rx->get(2);
            // The frame time is tested for equality, 0.1 s being the 10 Hz of the message. A
            // maximum range of exactly 1.0 m passes.
            if (!antennas || metrics->frameRepetitionTimeS() != 0.1f || metrics->maxRangeM() < 1.0f)
            {
                raise(RadarEventCode::Error,
                      QStringLiteral("Segmentation app requires:\nOnly Rx1 and Rx3 antennas to be active\n"
                                     "Frame Repetition time = 10Hz\nTheoretical Max Range >= 1m"));
                return false;
            }
            m_guiConfiguration.setOptimalAppConfig(
                areMetricsOptimal(defaultFile(application, chip), QStringLiteral("Segmentation")));
        }
    }
    else
    {
        // A failed load does not return at once; the range check below still runs and can raise an
        // event of its own.
        result = loadApplicationConfiguration(application);
    }

    if (application == RadarConstants::PresenceSensing)
    {
        const PresenceSensingConfig* presence = m_guiConfiguration.presencesensing();
        // Equal values pass: with a theoretical range of 5.0 m, a detection limit of 5.0 m is
        // accepted and one of 5.1 m is refused. The same holds for the maximum below.
        if (metrics->maxRangeM() < presence->minDetectionRange())
        {
            raise(RadarEventCode::Error,
                  QStringLiteral(
                      "Min Detection Range of Presence Sensing cannot be higher than Max Theoretical "
                      "Range. Check your Presence Sensing settings."));
            return false;
        }
        if (metrics->maxRangeM() < presence->maxDetectionRange())
        {
            raise(RadarEventCode::Error,
                  QStringLiteral(
                      "Max Detection Range of Presence Sensing cannot be higher than Max Theoretical "
                      "Range. Check your Presence Sensing settings."));
            return false;
        }
    }
    return result;
}

// Reads the default into a temporary Metrics object and compares, so the edited configuration
// stays unchanged.
bool RadarConfiguration::areMetricsOptimal(const QString& file, const QString& applicationName)
{
    Metrics optimal(m_deviceConfiguration.deviceInfo());
    JSONConfigurationObject root;
    // The metrics are the only child, so no other section of the default file has a place to be
    // stored.
    root.addChild(optimal.toJsonNode());
    // Both types are accepted whatever chip is connected, because defaultFile can return a ZR4310
    // file for a ZR4311P, as it does for segmentation.
    const QString error = loadTypedConfigurationFile(
        file, {QStringLiteral("ZR4310"), QStringLiteral("ZR4311P")}, root, versions());
    if (!error.isEmpty())
    {
        // A default that cannot be read is only logged. Callers then treat the metrics as not
        // optimal, without the warning event.
        qCritical().noquote() << "Cannot load JSON file with optimal settings" << error;
        return false;
    }
    if (*m_guiConfiguration.metrics() == optimal)
        return true;
    raise(RadarEventCode::Warning,
          QStringLiteral("The modified settings are non-optimal for %1 application").arg(applicationName));
    return false;
}

bool RadarConfiguration::saveConfiguration(const QString& path)
{
    QByteArray document;
    // The document is built first, so for an unknown chip nothing is written to the path.
    return configurationDocument(document) && saveDocument(document, path);
}

// Describes the device configuration, not pending edits. The output argument is assigned only at
// the end and keeps its old content on failure.
bool RadarConfiguration::configurationDocument(QByteArray& document)
{
    const QString type = jsonType(m_deviceConfiguration.deviceInfo()->radarType());
    if (type.isEmpty())
    {
        raise(RadarEventCode::Error, kUnknownDevice);
        return false;
    }
    // Declared before root, so it outlives the nodes made from it: locals are destroyed in reverse
    // order.
    JSONVersion version(type, QStringLiteral("1.0"));
    JSONConfigurationObject root;
    addTopLevel(root, m_deviceConfiguration.toJsonNode());
    root.addChild(m_deviceConfiguration.deviceInfo()->toJsonNode());
    root.addChild(version.toJsonNode());
    if (m_deviceConfiguration.application() == RadarConstants::PresenceSensing)
        root.addChild(m_deviceConfiguration.presencesensing()->toJsonNode());
    else if (m_deviceConfiguration.application() == RadarConstants::Segmentation)
        root.addChild(m_deviceConfiguration.segmentation()->toJsonNode());
    document = root.toDocument();
    return true;
}

// Differs from the plain file by its type name, the recording counters, the extended node and the
// bandwidth inside the segmentation section. Whatever is added here needs a counterpart in
// loadExtendedConfiguration or loadPlaybackConfiguration to be read back.
bool RadarConfiguration::saveExtendedConfiguration(const QString& path)
{
    const QString type = extendedJsonType(m_deviceConfiguration.deviceInfo()->radarType());
    if (type.isEmpty())
    {
        raise(RadarEventCode::Error, kUnknownDevice);
        return false;
    }
    JSONVersion version(type, QStringLiteral("1.0"));
    JSONConfigurationObject root;
    root.addChild(version.toJsonNode());
    // loadPlaybackConfiguration reads these counters back; loadExtendedConfiguration leaves them
    // alone.
    root.addChild(m_userSettings.recording()->toCountersJsonNode());
    addTopLevel(root, m_deviceConfiguration.toJsonNode());
    addTopLevel(root, m_deviceConfiguration.toExtendedJsonNode());
    if (m_deviceConfiguration.application() == RadarConstants::PresenceSensing)
        root.addChild(m_deviceConfiguration.presencesensing()->toJsonNode());
    else if (m_deviceConfiguration.application() == RadarConstants::Segmentation)
        root.addChild(segmentationWithBandwidth(*m_deviceConfiguration.segmentation()));
    return saveDocument(root.toDocument(), path);
}

bool RadarConfiguration::saveDocument(const QByteArray& document, const QString& path)
{
    // The writer reports a failure as text, and an empty text means success.
    const QString failure = ConfigurationDocumentWriter::write(document, path);
    if (failure.isEmpty())
        return true;
    raise(RadarEventCode::Error, QStringLiteral("Cannot save configuration"), failure);
    return false;
}

// Reads the same file twice, since the second pass depends on what the first one stored. Errors
// are returned instead of raised, which leaves reporting to the caller.
QString RadarConfiguration::loadExtendedConfiguration(const QString& path)
{
    // Pass 1: what describes the recorded board, so that pass 2 checks the
    // antennas of the metrics against that board.
    const QStringList accepted{QStringLiteral("ZR4330_Extended"), QStringLiteral("ZR4310_Extended"),
                               QStringLiteral("ZR4311P_Extended")};
    {
        // The inner block destroys the tree of the first pass before the second is built.
        JSONConfigurationObject root;
        addTopLevel(root, m_guiConfiguration.toExtendedJsonNode());
        const QString error = loadTypedConfigurationFile(path, accepted, root, versions());
        if (!error.isEmpty())
            return error;
        // The file's type names the recorded chip; the SDK's defaults for it
        // (presence sensing) need its device type also without a board.
        JSONVersion version;
        // For "ZR4310_Extended" this stores QDX_DEVICE_TYPE_ZR4310. If the version cannot be read,
        // the device type stays as the first pass left it.
        if (JSONConfigurationObject().loadVersionFromFile(path, version).isEmpty())
            m_guiConfiguration.deviceInfo()->setDeviceType(deviceTypeOfExtendedJsonType(version.type()));
    }

    JSONConfigurationObject root;
    root.addChild(m_guiConfiguration.metrics()->toJsonNode());
    // The application is read after the first pass, and it decides which section the second pass
    // expects.
    if (m_guiConfiguration.application() == RadarConstants::PresenceSensing)
        root.addChild(m_guiConfiguration.presencesensing()->toJsonNode());
    else if (m_guiConfiguration.application() == RadarConstants::Segmentation)
        root.addChild(segmentationWithBandwidth(*m_guiConfiguration.segmentation()));
    // No type check is needed here, because the first pass has already accepted this file.
    const QString error = root.loadFromFile(path);
    if (!error.isEmpty())
    {
        // A failed second pass may have stored part of the file, so the edited configuration is
        // reset. The device configuration is assigned only on success and is still unchanged here.
        m_guiConfiguration.reset();
        return error;
    }
    m_deviceConfiguration.assign(m_guiConfiguration);
    return {};
}

// Prepares playback from a recording's extended file: first the configuration, then the counters,
// then the values derived from them. The configurator is not called, so nothing is sent to a
// board.
QString RadarConfiguration::loadPlaybackConfiguration(const QString& path)
{
    QString error = loadExtendedConfiguration(path);
    if (!error.isEmpty())
        return error;
    JSONConfigurationObject root;
    root.addChild(m_userSettings.recording()->toCountersJsonNode());
    error = root.loadFromFile(path);
    // By now both configurations already hold the file's settings; a failure here skips only the
    // derived values and the signal.
    if (!error.isEmpty())
        return error;
    adaptFftSettings();
    m_guiConfiguration.segmentation()->updateFromDeviceConfiguration(m_guiConfiguration);
    // Listeners get the edited configuration, because its segmentation was updated after the copy
    // to the device configuration.
    emit deviceConfigurationUpdated(&m_guiConfiguration);
    return {};
}

// Discards all edits made since the last successful apply or recording load.
void RadarConfiguration::revertConfiguration()
{
    m_guiConfiguration.assign(m_deviceConfiguration);
}

// Announces edited values for immediate use in processing: no configurator call and no copy to the
// device configuration. Only the range spectrum sizes are updated, while the range-Doppler variant
// below updates only its own.
void RadarConfiguration::applyRangeSpectrumConfigurationRuntime()
{
    const RadarDeviceParameters* parameters = m_guiConfiguration.parameters();
    if (RangeSpectrumUserSettings* rangeSpectrum = m_userSettings.rangeSpectrum())
        rangeSpectrum->setNumSamples(parameters->numSamplesPerChirp(), parameters->numChirpsPerFrame());
    emit deviceConfigurationRuntimeUpdated(&m_guiConfiguration);
}

bool RadarConfiguration::applyRangeDopplerMapConfigurationRuntime()
{
    const RadarDeviceParameters* parameters = m_guiConfiguration.parameters();
    m_userSettings.rangeDoppler()->setNumSamples(parameters->numSamplesPerChirp(),
                                                 parameters->numChirpsPerFrame());
    emit deviceConfigurationRuntimeUpdated(&m_guiConfiguration);
    // Nothing above can fail, so the result is constant.
    return true;
}

void RadarConfiguration::resetConfiguration()
{
    m_deviceConfiguration.reset();
    m_guiConfiguration.reset();
}

bool RadarConfiguration::disableApplication()
{
    // False here means that there was nothing to disable; no event is raised.
    if (m_deviceConfiguration.application() == RadarConstants::None)
        return false;
    // Only the edited side changes at first. The device configuration keeps its application until
    // the apply succeeds, so after a failure the two differ until revertConfiguration is called.
    m_guiConfiguration.setApplication(RadarConstants::None);
    return applyGuiConfiguration();
}
