#pragma once

#include <Core/IFlasher.h>

#include <QMetaType>

#include <string>

// std::string travels through queued connections to unregisterFlasher.
Q_DECLARE_METATYPE(std::string)

// The host's list of flashers. The slots are the virtual operations, so a
// module may connect its own signals to them.
class SORVAN_CORE_EXPORT IFlasherRegister : public QObject
{
    Q_OBJECT

public:
    explicit IFlasherRegister(QObject* parent = nullptr);
    ~IFlasherRegister() override;

public slots:
    virtual void registerFlasher(std::shared_ptr<IFlasher> flasher) = 0;
    virtual void unregisterFlasher(std::string name) = 0;
};
