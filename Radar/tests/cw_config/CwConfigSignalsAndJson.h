#pragma once
// Small helpers of the CW configuration tests: signal order, log capture,
// JSON documents.

#include "../QtPrinting.h"
#include "../support/RadarTestLog.h"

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
        const int index = senderSignalIndex();
        names.append(QString::fromLatin1(sender()->metaObject()->method(index).name()));
    }
};

// The warnings written while it exists.
class WarningCapture : public RadarTest::LogCapture
{
public:
    QStringList warnings() const { return messages(QtWarningMsg); }
};

inline QJsonObject jsonObject(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}
