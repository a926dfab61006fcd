/*
 * Holds the registered flashers by name and starts their runs. A run started through flash() puts
 * its flasher into a second list as well, so replacing or unregistering the name during the run
 * drops just one of two references. The flasher's `finished` signal ends that hold. Listeners of
 * flashStarting hear of a run before the flasher does.
 */
#include "FlasherRegister.h"

#include <QDebug>

#include <algorithm>

FlasherRegister::FlasherRegister(QObject* parent) : IFlasherRegister(parent) {}

// Members are destroyed before the QObject base drops its connections, so a late `finished` would
// otherwise run the lambda of flash() on a dead m_running.
FlasherRegister::~FlasherRegister()
{
    for (const auto& flasher : m_running)
        flasher->QObject::disconnect(this);
}

void FlasherRegister::registerFlasher(std::shared_ptr<IFlasher> flasher)
{
    if (!flasher)
    {
        qWarning() << "Null flasher not registered";
        return;
    }
    // Read before the pointer is moved from below.
    const std::string name = flasher->name();
    auto same = std::find_if(m_flashers.begin(), m_flashers.end(),
                             [&](const auto& known) { return known->name() == name; });
    // A known name is replaced in place, so it keeps its position in the list.
    if (same != m_flashers.end())
        *same = std::move(flasher);
    else
        m_flashers.push_back(std::move(flasher));
    qInfo() << "Flasher registered:" << QString::fromStdString(name);
    emit flashersChanged();
}

void FlasherRegister::unregisterFlasher(std::string name)
{
    const auto before = m_flashers.size();
    m_flashers.erase(std::remove_if(m_flashers.begin(), m_flashers.end(),
                                    [&](const auto& known) { return known->name() == name; }),
                     m_flashers.end());
    if (m_flashers.size() != before)
    {
        qInfo() << "Flasher unregistered:" << QString::fromStdString(name);
        emit flashersChanged();
    }
}

QVariantList FlasherRegister::flashers() const
{
    QVariantList list;
    for (const auto& flasher : m_flashers)
        list.append(QVariant::fromValue(static_cast<QObject*>(flasher.get())));
    return list;
}

QObject* FlasherRegister::flasher(const QString& name) const
{
    return find(name).get();
}

bool FlasherRegister::flash(const QString& name, const QUrl& file)
{
    const std::shared_ptr<IFlasher> flasher = find(name);
    if (!flasher || !file.isLocalFile())
    {
        qWarning() << "Cannot flash" << file << "with" << name;
        return false;
    }
    // A flasher already held gets no second entry or connection.
    if (std::find(m_running.begin(), m_running.end(), flasher) == m_running.end())
    {
        m_running.push_back(flasher);
        // The lambda captures a raw pointer: a shared_ptr stored in the flasher's own connection
        // would keep it alive forever.
        IFlasher* raw = flasher.get();
        connect(raw, &IFlasher::finished, this,
                [this, raw]
                {
                    raw->QObject::disconnect(this);
                    // Released after the signal has been delivered everywhere.
                    auto it = std::find_if(m_running.begin(), m_running.end(),
                                           [raw](const auto& held) { return held.get() == raw; });
                    if (it != m_running.end())
                    {
                        // This may be the last reference, and the flasher is still emitting; the
                        // queued call carries it to the event loop.
                        std::shared_ptr<IFlasher> keep = *it;
                        m_running.erase(it);
                        QMetaObject::invokeMethod(
                            this, [keep] {}, Qt::QueuedConnection);
                    }
                });
    }
    qInfo() << "Flashing" << file.toLocalFile() << "with" << name;
    emit flashStarting(flasher.get(), name);
    flasher->flash(file.toLocalFile());
    return true;
}

bool FlasherRegister::clear(const QString& name)
{
    const std::shared_ptr<IFlasher> flasher = find(name);
    if (flasher)
        flasher->clear();
    return bool(flasher);
}

// "ttyX Board" gives "ttyX"; a name without a blank is returned whole.
QString FlasherRegister::portOf(const QString& name)
{
    return name.section(QLatin1Char(' '), 0, 0);
}

QStringList FlasherRegister::names() const
{
    QStringList list;
    for (const auto& flasher : m_flashers)
        list.append(QString::fromStdString(flasher->name()));
    return list;
}

std::shared_ptr<IFlasher> FlasherRegister::find(const QString& name) const
{
    const std::string key = name.toStdString();
    for (const auto& flasher : m_flashers)
    {
        if (flasher->name() == key)
            return flasher;
    }
    return {};
}
