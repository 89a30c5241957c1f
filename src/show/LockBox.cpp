// SPDX-License-Identifier: GPL-3.0-or-later
#include "LockBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// The flags give the box a frameless top-level window that the window manager leaves alone and
// that stays above other windows; the embedded dialog becomes part of it.
LockBox::LockBox(const QString &title, QDialog *content, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint)
    , m_content(content)
{
    setObjectName(QStringLiteral("LockBox"));
    setWindowTitle(title);
    setStyleSheet(QStringLiteral("LockBox { border: 2px solid #505058; background: palette(window); }"
                                 "QLabel#LockBoxTitle { background: #2c3e66; color: white; padding: 4px 8px;"
                                 " font-weight: bold; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    auto *caption = new QLabel(title, this);
    caption->setObjectName(QStringLiteral("LockBoxTitle"));
    layout->addWidget(caption);
    // The Qt::Widget flag turns the dialog from a window of its own into a child widget inside
    // this box's layout.
    content->setParent(this, Qt::Widget);
    layout->addWidget(content);
    m_wait = new QLabel(this);
    m_wait->setObjectName(QStringLiteral("LockBoxWait"));
    m_wait->setContentsMargins(10, 0, 10, 8);
    m_wait->hide();
    layout->addWidget(m_wait);
    // Whatever ends the embedded dialog (OK, Cancel, Escape) ends the box with the same result
    // code.
    connect(content, &QDialog::finished, this, [this](int result) { done(result); });
    // While a wait runs, the countdown line is refreshed five times a second.
    m_waitTimer.setInterval(200);
    connect(&m_waitTimer, &QTimer::timeout, this, &LockBox::updateWait);
    // Changing a widget's parent hides it, so the embedded dialog has to be shown again.
    content->show();
}

void LockBox::setWait(std::function<qint64()> remainingMs)
{
    m_remainingMs = std::move(remainingMs);
    // Applied at once, so the entry and OK are already off when the box first appears.
    updateWait();
}

void LockBox::placeOn(const QScreen *screen)
{
    // Sizing comes first so that rect() has the final size when the box is centred on the screen.
    adjustSize();
    if (screen)
        move(screen->geometry().center() - rect().center());
}

void LockBox::updateWait()
{
    const qint64 ms = m_remainingMs ? m_remainingMs() : 0;
    auto *edit = findChild<QLineEdit *>();
    QPushButton *ok = nullptr;
    if (auto *buttons = findChild<QDialogButtonBox *>())
        ok = buttons->button(QDialogButtonBox::Ok);
    const bool waiting = ms > 0;
    if (edit)
        edit->setEnabled(!waiting);
    if (ok)
        ok->setEnabled(!waiting);
    m_wait->setVisible(waiting);
    if (waiting) {
        // Seconds are rounded up: 1500 ms shows 2 s and 1 ms shows 1 s, so the line never reads 0
        // while entry is still blocked.
        m_wait->setText(tr("Wrong password. The next try is taken in %1 s.").arg((ms + 999) / 1000));
        if (!m_waitTimer.isActive())
            m_waitTimer.start();
    } else {
        // When the wait runs out, polling stops and typing goes straight back to the password
        // entry.
        m_waitTimer.stop();
        if (edit)
            edit->setFocus();
    }
}

QWidget *LockBox::keyTarget() const
{
    QWidget *w = focusWidget();
    // If focus is outside the box or nowhere, keys go to the first line edit, or else to the
    // embedded dialog.
    if (!w || !isAncestorOf(w))
        w = findChild<QLineEdit *>();
    if (!w)
        w = m_content;
    return w;
}

void LockBox::deliverKey(const InputLock::Key &key)
{
    // While it waits, the box takes nothing but a cancel.
    if (m_remainingMs && m_remainingMs() > 0 && key.key != Qt::Key_Escape)
        return;
    QWidget *target = keyTarget();
    if (!target)
        return;
    QKeyEvent event(key.press ? QEvent::KeyPress : QEvent::KeyRelease, key.key, key.modifiers, key.text);
    QCoreApplication::sendEvent(target, &event);
}

void LockBox::deliverButton(QPoint rootPos, Qt::MouseButton button, bool press)
{
    const QScreen *s = screen();
    const qreal dpr = s ? s->devicePixelRatio() : 1.0;
    // Device pixels become logical ones: a root position of (300, 200) on a screen with ratio 2.0
    // gives (150, 100).
    const QPointF global = QPointF(rootPos) / dpr;
    // A release goes to the widget that took the press, even if the pointer has moved since. With
    // no remembered press, it is dropped.
    QWidget *target = press ? childAt(mapFromGlobal(global.toPoint())) : m_pressed.data();
    if (press)
        m_pressed = target;
    if (!target)
        return;
    QMouseEvent event(press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, target->mapFromGlobal(global),
                      global, button, press ? button : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

void LockBox::done(int result)
{
    // Emitted before QDialog::done hides the box, so listeners still see it on screen.
    Q_EMIT closing();
    QDialog::done(result);
}

namespace {
// QWidget::destroy is protected; its address is taken through a subclass.
struct WidgetAccess : QWidget
{
    using QWidget::destroy;
};
} // namespace

void renewNativeWindow(QWidget *window)
{
    if (!window || !window->isWindow())
        return;
    (window->*(&WidgetAccess::destroy))(true, true);
    // Still shown as far as Qt knows; these make show() create and map a
    // new window without any hide event in between.
    window->setAttribute(Qt::WA_WState_Visible, false);
    // Both flags are reset so that show() goes through its full path and creates and maps the new
    // native window.
    window->setAttribute(Qt::WA_WState_Hidden, true);
    window->show();
}
