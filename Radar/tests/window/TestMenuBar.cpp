// The window's menu bar as the pointer and the keyboard use it: after
// Escape closed a menu, one click opens the next one.

#include "PluginWindow.h"

#include <QTest>

using namespace Window;

namespace
{
class MenuBar : public PluginWindow
{
protected:
    void SetUp() override
    {
        // Titles follow the pointer as on a desktop; without a pointer the
        // platform turns hovering off.
        qputenv("QT_QUICK_CONTROLS_HOVER_ENABLED", "1");
        PluginWindow::SetUp();
        m_window = m_harness->host().window();
        ASSERT_NE(m_window, nullptr);
        m_window->resize(1280, 800);
        // Pointer and keys reach a window that is shown.
        m_window->show();
        m_window->requestActivate();
        m_window->grabWindow();
        m_harness->processEvents(50);
    }
    // The title of the menu in the bar, and its menu.
    QQuickItem* title(const char* menuId) const
    {
        QObject* menu = m_harness->findObject(QStringLiteral("menu_") + QLatin1String(menuId));
        QQuickItem* bar = item("menuBar");
        if (!menu || !bar)
            return nullptr;
        for (QQuickItem* child : bar->findChildren<QQuickItem*>())
            if (child->inherits("QQuickMenuBarItem") && child->property("menu").value<QObject*>() == menu)
                return child;
        return nullptr;
    }
    bool isOpen(const char* menuId) const
    {
        QObject* menu = m_harness->findObject(QStringLiteral("menu_") + QLatin1String(menuId));
        return menu && menu->property("visible").toBool();
    }
    void click(const char* menuId)
    {
        QQuickItem* item = title(menuId);
        ASSERT_NE(item, nullptr) << menuId;
        const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseMove(m_window, at);
        m_harness->processEvents(20);
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, at);
        m_harness->processEvents(50);
    }
    void escape()
    {
        QTest::keyClick(m_window, Qt::Key_Escape);
        m_harness->processEvents(50);
    }

    void TearDown() override
    {
        PluginWindow::TearDown();
        qunsetenv("QT_QUICK_CONTROLS_HOVER_ENABLED");
    }

    QQuickWindow* m_window = nullptr;
};
} // namespace

TEST_F(MenuBar, AfterEscapeOneClickOpensTheNextMenu)
{
    struct Case
    {
        const char* what;
        const char* first;
        const char* next;
    };
    const Case cases[] = {
        {"another menu", "file", "device"},
        {"the same menu", "device", "device"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        click(c.first);
        ASSERT_TRUE(isOpen(c.first));
        escape();
        ASSERT_FALSE(isOpen(c.first));
        click(c.next);
        EXPECT_TRUE(isOpen(c.next));
        // A click on the open menu's title closes it.
        click(c.next);
        EXPECT_FALSE(isOpen(c.next));
    }
}
