// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QScrollBar>

#include <functional>

class QWidget;

// What the configuration windows need to be used from the keyboard alone,
// beyond Qt's own Tab handling.
namespace config {

// A slider that shows when it holds the keyboard: the style draws no focus
// on scroll bars, and the editors' sliders step with the arrow keys.
class FocusScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    explicit FocusScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Enter on a focused push button of `window` presses it, as in a dialog.
void installEnterPresses(QWidget *window);

// Esc anywhere in `window` runs `close` (what its Close button does), and
// Enter presses the focused button.
void installEditorKeys(QWidget *window, std::function<void()> close);

} // namespace config
