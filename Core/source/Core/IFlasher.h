#pragma once

#include <Core/FlasherStatus.h>

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <string>

// A firmware flasher for one board port, shared between the module and the
// host. The properties and the slot clear call the virtual operations.
class SORVAN_CORE_EXPORT IFlasher : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(FlasherStatus::Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(QUrl firmwareDir READ firmwareDir CONSTANT)
    Q_PROPERTY(QString filenamePattern READ filenamePattern CONSTANT)

public:
    explicit IFlasher(QObject* parent = nullptr);
    ~IFlasher() override;

    // The flasher's key, also the argument of IFlasherRegister::unregisterFlasher.
    virtual const std::string& name() const = 0;
    virtual int progress() const = 0;
    virtual FlasherStatus::Status status() const = 0;
    virtual QString message() const = 0;
    // The folder in which the host offers firmware files.
    virtual QUrl firmwareDir() const = 0;
    // The file-name filter of those files.
    virtual QString filenamePattern() const = 0;
    // Starts writing the file to the board.
    virtual void flash(const QString& firmwareFile) = 0;

public slots:
    // Resets the flasher's state for a new run.
    virtual void clear() = 0;

signals:
    void progressChanged();
    void statusChanged();
    void messageChanged();
    void finished();
};

Q_DECLARE_METATYPE(std::shared_ptr<IFlasher>)
