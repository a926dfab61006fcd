/*
 * Checks what QML can reach of CoreView and its settings, and which signals DraggableWindow emits
 * for mouse and key input. The QML test registers the constants, publishes a CoreView as a context
 * property and evaluates short expressions, comparing them with the state seen from C++. The
 * window test sends simulated events and counts signals with spies that keep adding up across both
 * drags.
 */
#include <Core/CoreConfiguration.h>
#include <Core/CoreView.h>
#include <Core/DraggableWindow.h>
#include <Core/FlasherStatus.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Evaluates a QML expression with coreView in its context, the way the host
// publishes it.
QVariant evaluate(QQmlEngine& engine, const QByteArray& expression)
{
    QQmlComponent component(&engine);
    // The expression becomes the binding of a property, so creating the object evaluates it. A
    // method call passed in therefore runs as a side effect of creation.
    component.setData("import QtQml 2.15\nimport cpp.CoreConstants 1.0\nQtObject { property var value: " +
                          expression + " }",
                      QUrl("qrc:/probe.qml"));
    // create returns null when the text does not compile, and otherwise hands the object to the
    // caller, who has to delete it.
    std::unique_ptr<QObject> object(component.create());
    if (!object)
    {
        // Marks the test as failed but lets it continue; the invalid QVariant returned next
        // converts to 0 or an empty text.
        ADD_FAILURE() << component.errorString().toStdString();
        return {};
    }
    return object->property("value");
}
} // namespace

// Settings, messages and constants reach QML through the meta-objects.
TEST(QmlAccess, CoreViewSettingsAndConstantsAreReadableFromQml)
{
    // Has to come before the first evaluation, because the generated QML imports this module by
    // name and version.
    qmlRegisterUncreatableMetaObject(Constants::staticMetaObject, "cpp.CoreConstants", 1, 0, "CoreConstants",
                                     "enumerations only");
    // The order of declaration matters: the engine is destroyed first, then the view it refers to,
    // then the configuration behind the view.
    CoreConfiguration configuration;
    CoreView view(&configuration);
    QQmlEngine engine;
    engine.rootContext()->setContextProperty("coreView", &view);

    configuration.userSettings()->unitsConverter()->setCurrentTempUnit(QStringLiteral("K"));
    EXPECT_EQ(evaluate(engine, "coreView.userSettings.unitsConverter.tempUnit.label").toString(),
              QStringLiteral("K"));
    EXPECT_DOUBLE_EQ(
        evaluate(engine, "coreView.userSettings.unitsConverter.tempUnit.convertFromBase(0)").toDouble(),
        273.15);
    EXPECT_EQ(evaluate(engine, "coreView.userSettings.recording.seconds").toInt(), 10);
    EXPECT_EQ(evaluate(engine, "coreView.userSettings.viewCustomization.titleFontSize").toInt(), 16);
    EXPECT_EQ(evaluate(engine, "CoreConstants.UserMessageType.Warning").toInt(), 1);
    EXPECT_EQ(evaluate(engine, "CoreConstants.Chart.Segmentation").toInt(), 4);

    // Called for its effect, so the result is dropped. The enumerator is reached here without its
    // enum name, whereas the check above goes through UserMessageType.
    evaluate(engine, "coreView.enqueueUserMessage(CoreConstants.Warning, 'from QML', 'details')");
    EXPECT_EQ(view.userMessage().message(), QStringLiteral("from QML"));
    EXPECT_EQ(view.userMessage().type(), Constants::Warning);
    EXPECT_EQ(evaluate(engine, "coreView.userMessage.message").toString(), QStringLiteral("from QML"));
}

TEST(DraggableWindow, LeftButtonDragsAreReportedAndEscapeCancels)
{
    DraggableWindow window;
    window.resize(100, 100);
    window.show();
    QSignalSpy started(&window, &DraggableWindow::dragStart);
    QSignalSpy updated(&window, &DraggableWindow::dragUpdate);
    QSignalSpy ended(&window, &DraggableWindow::dragEnd);
    QSignalSpy cancelled(&window, &DraggableWindow::dragCancel);

    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseMove(&window, QPoint(30, 40));
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    EXPECT_EQ(started.count(), 1);
    // The number of move events delivered may vary, so just a lower limit is checked.
    EXPECT_GE(updated.count(), 1);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(cancelled.count(), 0);

    // No move is sent this time, yet started rises to 2, so a press alone begins a drag. Escape
    // ends it, and the release that follows must not be reported as a regular end: ended stays at
    // 1.
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::keyClick(&window, Qt::Key_Escape);
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(started.count(), 2);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(ended.count(), 1);
}
