#pragma once

#include <Core/IFlasher.h>
#include <Core/IFlasherRegister.h>

#include <QObject>
#include <QUrl>
#include <QVariantList>

#include <memory>
#include <string>
#include <vector>

// The host's flasher list. A flasher whose run has started stays referenced
// until it reports `finished`, also when it is unregistered meanwhile, so a
// run is never cut short by a port that changed its name.
class FlasherRegister : public IFlasherRegister
{
    Q_OBJECT
    Q_PROPERTY(QVariantList flashers READ flashers NOTIFY flashersChanged)
    Q_PROPERTY(QStringList names READ names NOTIFY flashersChanged)

public:
    explicit FlasherRegister(QObject* parent = nullptr);
    ~FlasherRegister() override;

    void registerFlasher(std::shared_ptr<IFlasher> flasher) override;
    void unregisterFlasher(std::string name) override;

    // The registered flashers as QObjects, in registration order.
    QVariantList flashers() const;
    Q_INVOKABLE QObject* flasher(const QString& name) const;
    Q_INVOKABLE bool flash(const QString& name, const QUrl& file);
    Q_INVOKABLE bool clear(const QString& name);
    QStringList names() const;

    // The serial port a flasher writes: its name up to the first blank.
    static QString portOf(const QString& name);
    // The same for QML.
    Q_INVOKABLE QString portOfFlasher(const QString& name) const { return portOf(name); }

signals:
    void flashersChanged();
    // Just before the flasher named so starts a run.
    void flashStarting(IFlasher* flasher, const QString& name);

private:
    std::shared_ptr<IFlasher> find(const QString& name) const;

    std::vector<std::shared_ptr<IFlasher>> m_flashers;
    std::vector<std::shared_ptr<IFlasher>> m_running;
};
