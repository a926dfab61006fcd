#pragma once
// The plug-in run by the host's harness as a user meets it in the window:
// simulated boards, the three modes and the host's own window items.

#include "../QtPrinting.h"
#include "../fmcw_mode/StandardModeHost.h"
#include <Radar/FMCW/CWMode/RadarCW.h>

#include <HostAction.h>
#include <HostActions.h>

#include <Core/CoreConfiguration.h>
#include <Core/CoreUserSettings.h>
#include <Core/RecordingUserSettings.h>
#include <Core/UserMessage.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

namespace Window
{
class PluginWindow : public StandardMode::InHost
{
protected:
    void SetUp() override
    {
        InHost::SetUp();
        RecordingUserSettings* recording = m_harness->host().configuration()->userSettings()->recording();
        recording->setDefaultRecordingPath(QUrl::fromLocalFile(m_folder.path()));
        recording->setTimeLimitOnRecording(false);
    }
    void TearDown() override
    {
        if (m_harness)
        {
            EXPECT_TRUE(m_harness->qmlWarnings().isEmpty())
                << m_harness->qmlWarnings().join('\n').toStdString();
        }
        InHost::TearDown();
    }

    template <typename Mode> Mode* mode() const
    {
        for (const auto& submodule : m_radar->submodules())
            if (auto* found = dynamic_cast<Mode*>(submodule.get()))
                return found;
        return nullptr;
    }
    RadarS* standard() const { return mode<RadarS>(); }
    RadarCW* cw() const { return mode<RadarCW>(); }

    // Boards of the shield types plugged; true once the device list shows all of them.
    bool plugBoards(std::initializer_list<int> shieldTypes)
    {
        const int listed = m_harness->devices().size();
        for (int shieldType : shieldTypes)
            m_uuids.append(m_harness->plugBoard(shieldType));
        return m_harness->waitFor(
            [&] { return m_harness->devices().size() == listed + static_cast<int>(shieldTypes.size()); });
    }

    QQuickItem* item(const char* objectName) const { return m_harness->findItem(QLatin1String(objectName)); }
    QString text(const char* objectName, const char* property = "text") const
    {
        QQuickItem* found = item(objectName);
        return found ? found->property(property).toString() : QStringLiteral("<no item %1>").arg(objectName);
    }
    HostAction* action(const char* id) const { return m_harness->host().actions()->get(QLatin1String(id)); }

    // The messages that came since `from` (an index into every message so far).
    QList<UserMessage> messagesSince(int from) { return m_harness->userMessages().mid(from); }

    QStringList m_uuids;
};
} // namespace Window
