// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

namespace library {

// The picture position the Collection Editor's preview shows next. A slider
// move while a preview runs is never dropped: the latest one waits and is
// previewed as soon as the running preview ends or is cancelled, so the
// picture on screen and the record the lists write to stay the same.
class PreviewQueue
{
public:
    // True: nothing runs, start previewing `position` now. False: it waits
    // (replacing any position that was waiting).
    bool request(int position);
    // The running preview ended or was cancelled. The waiting position, if
    // any, is returned and counts as running from now on.
    std::optional<int> finished();

    bool running() const { return m_running.has_value(); }
    std::optional<int> current() const { return m_running; }
    std::optional<int> waiting() const { return m_waiting; }

private:
    std::optional<int> m_running;
    std::optional<int> m_waiting;
};

} // namespace library
