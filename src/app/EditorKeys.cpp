// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditorKeys.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>

namespace config {

// Giving the bar strong focus lets both Tab and a click hand it the keyboard, so the arrow keys
// can step it.
FocusScrollBar::FocusScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void FocusScrollBar::paintEvent(QPaintEvent *event)
{
    // The style paints the bar first. Only while the bar has focus is a 2-pixel frame in the
    // palette's highlight colour drawn over it, inset by one pixel so the pen stays inside the
    // widget.
    QScrollBar::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter p(this);
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

namespace {

// Enter on a focused push button presses it; outside a dialog Qt leaves
// Enter to the window.
class EnterPresses final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only a bare Return or Enter counts. The keypad flag is masked off so the keypad's Enter
        // matches too, while Shift+Enter or Ctrl+Enter pass on to the window.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *button = qobject_cast<QPushButton *>(watched);
        // Anything other than an enabled push button lets the key go on. Returning true after
        // click() keeps the window from also acting on the same Enter.
        if (!button || !button->isEnabled())
            return false;
        button->click();
        return true;
    }
};

} // namespace

void installEnterPresses(QWidget *window)
{
    if (!window)
        return;
    // One filter serves all the window's buttons; it is a child of the window and goes with it.
    auto *enter = new EnterPresses(window);
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        // Buttons of another top-level window parented here are skipped. Buttons created after
        // this call get no filter.
        if (button->window() == window)
            button->installEventFilter(enter);
    }
}

void installEditorKeys(QWidget *window, std::function<void()> close)
{
    if (!window)
        return;
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    // With this context, Esc fires from any control of this window, but only while the window is
    // active.
    escape->setContext(Qt::WindowShortcut);
    // The callback is moved into the lambda; an empty one makes Esc do nothing.
    QObject::connect(escape, &QShortcut::activated, window, [close = std::move(close)] {
        if (close)
            close();
    });
    installEnterPresses(window);
}

} // namespace config
