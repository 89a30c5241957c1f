// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>
#include <QWidget>

#include <functional>
#include <utility>

namespace library {

// Runs a window's refresh when it is shown and each later time it becomes
// the active window. Showing activates the window once; the activation
// change that the window system reports for it must not run the refresh
// again.
class ActivationRefresh
{
public:
    explicit ActivationRefresh(std::function<void()> refresh)
        : m_refresh(std::move(refresh))
    { }

    void shown()
    {
        m_justShown = true;
        m_refresh();
    }

    void changed(const QWidget *window, const QEvent *event)
    {
        if (event->type() != QEvent::ActivationChange || !window->isActiveWindow())
            return;
        if (m_justShown)
            m_justShown = false;
        else
            m_refresh();
    }

private:
    std::function<void()> m_refresh;
    bool m_justShown = false;
};

} // namespace library
