// SPDX-License-Identifier: GPL-3.0-or-later
#include "PreviewQueue.h"

namespace library {

bool PreviewQueue::request(int position)
{
    if (m_running) {
        m_waiting = position;
        return false;
    }
    m_running = position;
    return true;
}

std::optional<int> PreviewQueue::finished()
{
    // The waiting position becomes the running one; with nothing waiting, running becomes empty
    // and the queue is idle again.
    m_running = m_waiting;
    m_waiting.reset();
    return m_running;
}

} // namespace library
