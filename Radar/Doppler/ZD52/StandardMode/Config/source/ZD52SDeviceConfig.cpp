/*
 * Treats the frame, pulse, limits, device information and axis parts as one value. Copies go part
 * by part into the existing members, so pointers handed out by the getters and connections made to
 * the parts stay valid.
 */
#include <Radar/Doppler/ZD52/StandardMode/Config/ZD52SDeviceConfig.h>

#include <Core/JSONConfigurationObject.h>

ZD52SDeviceConfig::ZD52SDeviceConfig(QObject* parent) : QObject(parent) {}

void ZD52SDeviceConfig::assign(const ZD52SDeviceConfig& other)
{
    // Limits go first, so a slot called directly by the later frame or pulse changes already finds
    // the new limits.
    m_limits.assign(other.m_limits);
    m_frameParams.assign(other.m_frameParams);
    m_pulseConfigParams.assign(other.m_pulseConfigParams);
    m_deviceInfo.assign(other.m_deviceInfo);
    m_frequencyDomainAxis.setMin(other.m_frequencyDomainAxis.min());
    m_frequencyDomainAxis.setMax(other.m_frequencyDomainAxis.max());
    m_frequencyDomainAxis.setStep(other.m_frequencyDomainAxis.step());
}

void ZD52SDeviceConfig::reset()
{
    const ZD52SDeviceConfig fresh;
    assign(fresh);
}

void ZD52SDeviceConfig::copyFrom(const qdx_Velume_Config_t& record)
{
    m_pulseConfigParams.copyFrom(record);
    m_frameParams.copyFrom(record);
}

bool ZD52SDeviceConfig::copyTo(qdx_Velume_Config_t& record) const
{
    // The result is held back so that the frame part is written even when the pulse part fails; a
    // caller must check it before using the record.
    const bool pulseValid = m_pulseConfigParams.copyTo(record);
    m_frameParams.copyTo(record);
    return pulseValid;
}

bool ZD52SDeviceConfig::operator!=(const ZD52SDeviceConfig& other) const
{
    return m_frameParams != other.m_frameParams || m_pulseConfigParams != other.m_pulseConfigParams;
}

// Values loaded through the tree land in this object, and the frame node's callbacks point into
// it, so the tree must not outlive it.
std::unique_ptr<JSONConfigurationObject> ZD52SDeviceConfig::toJsonNode()
{
    auto frame = std::make_unique<JSONConfigurationObject>(QStringLiteral("device_config"));
    frame->addChild(m_frameParams.toJsonNode());
    auto pulse = std::make_unique<JSONConfigurationObject>(QStringLiteral("device_config"));
    pulse->addChild(m_pulseConfigParams.toJsonNode());

    auto node = std::make_unique<JSONConfigurationObject>(QStringLiteral("device_configuration"));
    node->addChild(std::move(frame));
    node->addChild(std::move(pulse));
    return node;
}
