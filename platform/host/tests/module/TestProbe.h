#pragma once
// What the test module and the tests share: values kept as properties of the
// application object, since the module is a library of its own.

#include <QCoreApplication>
#include <QStringList>
#include <QVariant>

namespace testprobe
{

inline QStringList calls()
{
    return qApp->property("hostTest.calls").toStringList();
}
inline void record(const QString& call)
{
    qApp->setProperty("hostTest.calls", calls() << call);
}
inline void clearCalls()
{
    qApp->setProperty("hostTest.calls", QStringList());
}
inline bool allowClose()
{
    const QVariant value = qApp->property("hostTest.allowClose");
    return !value.isValid() || value.toBool();
}
inline void setAllowClose(bool allow)
{
    qApp->setProperty("hostTest.allowClose", allow);
}
inline int greeting()
{
    const QVariant value = qApp->property("hostTest.greeting");
    return value.isValid() ? value.toInt() : 1;
}
inline void setGreeting(int value)
{
    qApp->setProperty("hostTest.greeting", value);
}

} // namespace testprobe
