#pragma once

#include <functional>
#include <utility>

// Calls a restart when the scope ends, if it was armed: an apply that paused
// acquisition or emission restarts it on every path it leaves by.
class ScopedRestart
{
public:
    ScopedRestart(bool armed, std::function<void()> restart) : m_armed(armed), m_restart(std::move(restart))
    {
    }
    ~ScopedRestart()
    {
        if (m_armed)
            m_restart();
    }
    ScopedRestart(const ScopedRestart&) = delete;
    ScopedRestart& operator=(const ScopedRestart&) = delete;

private:
    bool m_armed;
    std::function<void()> m_restart;
};
