#pragma once

#include <Core/CoreExport.h>

#include <QObject>

// Enumerations shared by the host and the modules; QML reaches them as
// CoreConstants (import cpp.CoreConstants 1.0), registered by the host, and
// names values with or without the enumeration: CoreConstants.Chart.TimeDomain
// or CoreConstants.TimeDomain.
class SORVAN_CORE_EXPORT Constants
{
    Q_GADGET

public:
    enum class UserMessageType
    {
        Info = 0,
        Warning = 1,
        Error = 2
    };
    Q_ENUM(UserMessageType)

    // Names a chart when a chart view asks a mode for its data.
    enum class Chart
    {
        TimeDomain = 0,
        FrequencyDomain = 1,
        PresenceSensing = 2,
        RangeDoppler = 3,
        Segmentation = 4,
        UsTimeDomain = 5,
        UsTargetTracking = 6,
        VisualizeActuation = 7,
        UltrasonicPresenceSensing = 8
    };
    Q_ENUM(Chart)

    // Short names of the message types for C++ callers, usable where a
    // UserMessageType or its number is expected (Constants::Warning).
    struct UserMessageTypeName
    {
        UserMessageType value;
        constexpr operator UserMessageType() const { return value; }
        constexpr operator int() const { return static_cast<int>(value); }
    };
    static constexpr UserMessageTypeName Info{UserMessageType::Info};
    static constexpr UserMessageTypeName Warning{UserMessageType::Warning};
    static constexpr UserMessageTypeName Error{UserMessageType::Error};
};
