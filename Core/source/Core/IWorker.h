#pragma once

#include <Core/CoreExport.h>

#include <QObject>

// Something that runs on a thread of its own, started and stopped by its
// owner's thread.
class SORVAN_CORE_EXPORT IWorker : public QObject
{
    Q_OBJECT

public:
    explicit IWorker(QObject* parent = nullptr);
    ~IWorker() override;

    virtual bool isRunning() = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};
