#pragma once

#include <Core/CoreExport.h>

#include <QObject>

// Emits deviceChangeNotify on every change of the machine's devices; the
// modules look for boards and ports again then.
class SORVAN_CORE_EXPORT IDeviceChangeNotifier : public QObject
{
    Q_OBJECT

public:
    explicit IDeviceChangeNotifier(QObject* parent = nullptr);
    ~IDeviceChangeNotifier() override;

signals:
    void deviceChangeNotify();
};
