/*
 * Pins down the user message queue of CoreView by driving it directly, without a user interface.
 * Messages go in through enqueueUserMessage, the head is read through userMessage, and
 * dequeueUserMessage moves on to the next one; a QSignalSpy on userMessageChanged counts how often
 * a new head is announced. Each test that needs a view builds its own, so no queue state passes
 * from one test to another. Collecting diverts messages from the queue to the caller and is
 * checked against a second thread.
 */
#include "LogCapture.h"

#include <Core/CoreConfiguration.h>
#include <Core/CoreView.h>

#include <QMetaEnum>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Empties the queue and returns the texts in the order they were shown. An empty text is taken as
// the end of the queue, so a message that has only details would stop it early. The limit of 10
// keeps a dequeue that fails to advance from looping forever; a case that queues more messages
// needs a higher one.
QStringList drain(CoreView& view)
{
    QStringList texts;
    for (int i = 0; i < 10 && !view.userMessage().message().isEmpty(); ++i)
    {
        texts.append(view.userMessage().message());
        view.dequeueUserMessage();
    }
    return texts;
}
} // namespace

TEST(UserMessages, EqualityComparesTheTextOnly)
{
    EXPECT_EQ(UserMessage(Constants::Info, "same", "a"), UserMessage(Constants::Error, "same", "b"));
    EXPECT_NE(UserMessage(Constants::Info, "one", "a"), UserMessage(Constants::Info, "two", "a"));
}

TEST(UserMessages, HeadChangesAreSignalledOnce)
{
    CoreView view(nullptr);
    QSignalSpy changed(&view, &CoreView::userMessageChanged);
    view.enqueueUserMessage(Constants::Warning, "A", "first");
    // Joins the queue behind A, so the head stays and the signal count remains 1.
    view.enqueueUserMessage(Constants::Info, "B", "second");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(view.userMessage().message(), QStringLiteral("A"));
    EXPECT_EQ(view.userMessage().type(), Constants::Warning);
    EXPECT_EQ(view.userMessage().details(), QStringLiteral("first"));

    view.dequeueUserMessage();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(view.userMessage().message(), QStringLiteral("B"));
    // Removing the last message empties the head without a signal, and one more dequeue on the
    // empty queue changes nothing: the count stays at 2 both times.
    view.dequeueUserMessage();
    EXPECT_EQ(changed.count(), 2);
    view.dequeueUserMessage();
    EXPECT_EQ(changed.count(), 2);

    // An empty queue shows an empty error.
    EXPECT_EQ(view.userMessage().type(), Constants::Error);
    EXPECT_EQ(view.userMessage().message(), QString());
    EXPECT_EQ(view.userMessage().details(), QString());
}

// The bar shows one message: an error or a warning goes ahead of the
// information messages, the one shown included, and keeps the order of the
// other errors and warnings; nothing leaves before it is dequeued.
TEST(UserMessages, ErrorsAndWarningsGoAheadOfInformation)
{
    struct Case
    {
        const char* name;
        QList<QPair<Constants::UserMessageType, QString>> queued;
        QStringList shownInOrder;
        // Signals expected while queuing only; the count is compared before drain() causes more.
        int headChanges;
    };
    const auto I = Constants::UserMessageType::Info;
    const auto W = Constants::UserMessageType::Warning;
    const auto E = Constants::UserMessageType::Error;
    // In the third case "a" becomes the head (1 change), "e1" passes it (2), "w" and "e2" line up
    // behind "e1" but before "a", and "b" goes last, so the head changes twice. In the last case
    // the Error "same" is dropped, not used to promote the Info already queued, which is why
    // "other" overtakes it.
    const QList<Case> cases{
        {"an error after a notice", {{I, "firmware"}, {E, "refused"}}, {"refused", "firmware"}, 2},
        {"a warning after two notices", {{I, "a"}, {I, "b"}, {W, "w"}}, {"w", "a", "b"}, 2},
        {"errors and warnings keep their order",
         {{I, "a"}, {E, "e1"}, {W, "w"}, {E, "e2"}, {I, "b"}},
         {"e1", "w", "e2", "a", "b"},
         2},
        {"a notice waits behind an error", {{E, "e"}, {I, "a"}, {W, "w"}}, {"e", "w", "a"}, 1},
        {"a repeated text keeps its first place",
         {{I, "same"}, {E, "same"}, {E, "other"}},
         {"other", "same"},
         2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CoreView view(nullptr);
        QSignalSpy changed(&view, &CoreView::userMessageChanged);
        for (const auto& message : c.queued)
            view.enqueueUserMessage(message.first, message.second, QString());
        EXPECT_EQ(changed.count(), c.headChanges);
        EXPECT_EQ(view.userMessage().message(), c.shownInOrder.first());
        EXPECT_EQ(drain(view), c.shownInOrder);
    }
}

TEST(UserMessages, QueuedTextIsNotQueuedAgainUntilDequeued)
{
    CoreView view(nullptr);
    view.enqueueUserMessage(Constants::Error, "disk full", "first");
    view.enqueueUserMessage(Constants::Info, "other", "");
    // Same text with another type and other details: it is dropped, and the queued entry keeps its
    // Error type and "first".
    view.enqueueUserMessage(Constants::Info, "disk full", "second");
    EXPECT_EQ(view.userMessage().type(), Constants::Error);
    EXPECT_EQ(view.userMessage().details(), QStringLiteral("first"));
    EXPECT_EQ(drain(view), (QStringList{"disk full", "other"}));

    // The text was dequeued by drain(), so it is accepted again, now with its new details.
    view.enqueueUserMessage(Constants::Info, "disk full", "again");
    EXPECT_EQ(view.userMessage().details(), QStringLiteral("again"));
}

TEST(UserMessages, EmptyMessagesAreIgnoredOnlyWhenBothTextsAreEmpty)
{
    CoreView view(nullptr);
    QSignalSpy changed(&view, &CoreView::userMessageChanged);
    {
        // The inner block ends this capture before the next one starts, so each sees only the log
        // lines of its own step.
        LogCapture log;
        view.enqueueUserMessage(Constants::Info, "", "");
        EXPECT_EQ(log.count(), 0);
        EXPECT_EQ(changed.count(), 0);
    }
    LogCapture log;
    view.enqueueUserMessage(Constants::Warning, "", "only details");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(view.userMessage().details(), QStringLiteral("only details"));
    EXPECT_TRUE(log.contains(QtInfoMsg, "Message for user:"));
    EXPECT_TRUE(log.contains(QtInfoMsg, "only details"));
}

// QML reaches the queue through the meta-object.
TEST(UserMessages, CoreViewWorksThroughItsMetaObject)
{
    CoreConfiguration configuration;
    CoreView view(&configuration);
    // invokeMethod finds the method by name and argument types at run time and returns false when
    // nothing matches, so a changed signature fails here and not at compile time.
    ASSERT_TRUE(QMetaObject::invokeMethod(&view, "enqueueUserMessage",
                                          Q_ARG(Constants::UserMessageType, Constants::Warning),
                                          Q_ARG(QString, "from QML"), Q_ARG(QString, "details")));
    const QVariant head = view.property("userMessage");
    ASSERT_TRUE(head.canConvert<UserMessage>());
    EXPECT_EQ(head.value<UserMessage>().message(), QStringLiteral("from QML"));
    EXPECT_EQ(head.value<UserMessage>().type(), Constants::Warning);
    EXPECT_EQ(view.property("userSettings").value<CoreUserSettings*>(), configuration.userSettings());
    EXPECT_EQ(view.userSettings(), static_cast<ICoreConfiguration&>(configuration).userSettings());
    ASSERT_TRUE(QMetaObject::invokeMethod(&view, "dequeueUserMessage"));
    EXPECT_EQ(view.userMessage().message(), QString());
}

TEST(UserMessages, ConstantsAreNamedForQml)
{
    const QMetaObject& meta = Constants::staticMetaObject;
    // A name unknown to the meta-object gives index -1 and an invalid QMetaEnum, which the
    // assertions catch before the values are read.
    const QMetaEnum types = meta.enumerator(meta.indexOfEnumerator("UserMessageType"));
    const QMetaEnum charts = meta.enumerator(meta.indexOfEnumerator("Chart"));
    ASSERT_TRUE(types.isValid());
    ASSERT_TRUE(charts.isValid());
    EXPECT_EQ(types.keyToValue("Error"), 2);
    EXPECT_EQ(charts.keyToValue("Segmentation"), 4);
    EXPECT_EQ(charts.keyToValue("UltrasonicPresenceSensing"), 8);
}

// What is enqueued on the collecting thread is handed back instead of
// shown, to the newest collection open; another thread's messages
// meanwhile are queued as ever.
TEST(UserMessages, CollectedMessagesAreHandedBackNotShown)
{
    CoreView view(nullptr);
    // Each beginCollecting returns a token that endCollecting needs to close that same collection;
    // here they are closed innermost first.
    const int outer = view.beginCollecting();
    view.enqueueUserMessage(Constants::Error, "outer", "1");
    const int inner = view.beginCollecting();
    view.enqueueUserMessage(Constants::Warning, "inner", "2");
    // Joined at once, so this message arrives while both collections are open and still reaches
    // the queue.
    std::thread([&] { view.enqueueUserMessage(Constants::Info, "elsewhere", "3"); }).join();
    const QList<UserMessage> innerMessages = view.endCollecting(inner);
    // With the inner collection closed, the outer one is the newest again and receives this
    // message as its second.
    view.enqueueUserMessage(Constants::Info, "outer again", "4");
    const QList<UserMessage> outerMessages = view.endCollecting(outer);

    ASSERT_EQ(outerMessages.size(), 2);
    EXPECT_EQ(outerMessages[0].message(), "outer");
    EXPECT_EQ(outerMessages[0].type(), Constants::Error);
    EXPECT_EQ(outerMessages[1].details(), "4");
    ASSERT_EQ(innerMessages.size(), 1);
    EXPECT_EQ(innerMessages[0].message(), "inner");
    EXPECT_EQ(view.userMessage().message(), "elsewhere");
    view.dequeueUserMessage();
    EXPECT_EQ(view.userMessage().message(), QString());
    view.enqueueUserMessage(Constants::Info, "after", "5");
    EXPECT_EQ(view.userMessage().message(), "after");
    // A token that was already closed yields an empty list, not the old messages again.
    EXPECT_TRUE(view.endCollecting(outer).isEmpty());
}
