/*
 * Test helpers on top of Qt. One object connects itself to the signals a source declares beyond
 * QObject's own and logs their names as they fire; another swaps in a message handler for its
 * lifetime and puts the earlier one back; a function turns JSON text into an object.
 */
#pragma once
// Small helpers of the CW configuration tests: signal order, log capture,
// JSON documents.

#include "../QtPrinting.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QMutex>
#include <QObject>
#include <QStringList>

// Records the names of every signal an object emits, in order.
class SignalRecorder : public QObject
{
    Q_OBJECT

public:
    explicit SignalRecorder(QObject* source)
    {
        const QMetaObject* meta = source->metaObject();
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("record()"));
        // Starting at QObject's own method count leaves out destroyed and objectNameChanged, so
        // only signals added by derived classes are recorded.
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i)
        {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal)
                connect(source, method, this, slot);
        }
    }

    QStringList names;

public slots:
    void record()
    {
        // sender() and senderSignalIndex() have a meaning only while a signal is running this
        // slot, so record() must be reached through a connection.
        const int index = senderSignalIndex();
        names.append(QString::fromLatin1(sender()->metaObject()->method(index).name()));
    }
};

// Collects warnings written while it exists.
class WarningCapture
{
public:
    WarningCapture()
    {
        instance() = this;
        m_previous = qInstallMessageHandler(&WarningCapture::handle);
    }
    ~WarningCapture()
    {
        qInstallMessageHandler(m_previous);
        instance() = nullptr;
    }
    QStringList warnings;

private:
    static WarningCapture*& instance()
    {
        static WarningCapture* current = nullptr;
        return current;
    }
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type == QtWarningMsg && instance())
            instance()->warnings.append(message);
    }
    QtMessageHandler m_previous = nullptr;
};

inline QJsonObject jsonObject(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}
