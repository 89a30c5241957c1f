// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowLook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QMenu>
#include <QPalette>
#include <QWidget>

namespace library {

// Gives an editor window a fixed background colour and font. setAutoFillBackground is needed
// because the palette's Window colour is only painted when the widget fills its own background.
void applyEditorLook(QWidget *window)
{
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    window->setPalette(pal);
    window->setAutoFillBackground(true);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9.75);
    window->setFont(font);
}

// Replaces every window flag the widget had, so a flag such as Qt::Tool set in the constructor is
// dropped. With CustomizeWindowHint and only WindowTitleHint, the frame shows a title bar without
// the usual title buttons. On a widget already shown, Qt hides it until show() is called again.
void setFixedDialogFrame(QWidget *window)
{
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

void showWindowTopic(config::HelpContext &help, int topic)
{
    // With no help object there is nothing to open, and the call does nothing.
    if (help.help)
        help.help->help(config::HelpWindow::Main, config::ShowTopic, topic);
}

void whatsThisByContext(config::HelpContext &help, QWidget *window, const QHash<QWidget *, qint32> &topics)
{
    if (!help.help)
        return;
    // A positive whatsThisContext comes from a right click and wins. Otherwise the focused control
    // is used, but only when it lies inside `window` and has an entry in `topics`.
    qint32 topic = help.whatsThisContext;
    if (topic <= 0) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus || !window->isAncestorOf(focus) || !topics.contains(focus))
            return;  // no topic to give: the step is skipped
        topic = topics.value(focus);
    }
    // Unlike showWindowTopic, this uses the Proc help window rather than Main.
    help.help->help(config::HelpWindow::Proc, config::ShowTopic, topic);
}

QWidget *registeredWindow(config::HelpContext &help, config::WindowId id)
{
    // PENDING-DIALOG
    Q_UNUSED(help) Q_UNUSED(id)
    return nullptr;
}

void registerWindow(config::HelpContext &help, config::WindowId id, QWidget *window)
{
    // PENDING-DIALOG
    Q_UNUSED(help) Q_UNUSED(id) Q_UNUSED(window)
}

void showOrFront(config::HelpContext &help, config::WindowId id, QWidget *fallback)
{
    // PENDING-DIALOG
    Q_UNUSED(help) Q_UNUSED(id)
    if (fallback) {
        // A null fallback shows nothing. raise() and activateWindow() bring an already open window
        // to the front as well.
        fallback->show();
        fallback->raise();
        fallback->activateWindow();
    }
}

void editorClosed(config::HelpContext &help)
{
    // PENDING-DIALOG
    Q_UNUSED(help)
}

void runDialogTest(config::HelpContext &help)
{
    // Clicks the registered settings dialog's button named cmdTest. Nothing happens when no dialog
    // is registered or it has no such child.
    QWidget *dialog = registeredWindow(help, config::WindowId::Main);
    if (auto *test = dialog ? dialog->findChild<QAbstractButton *>(QStringLiteral("cmdTest")) : nullptr)
        test->click();
}

void installWindowMenu(config::MenuKind kind, QWidget *window, config::HelpContext &help, config::WindowId self,
                       int windowTopic, qint32 backgroundTopic, const QHash<QWidget *, qint32> &topics,
                       const QList<config::MenuEntry> &ownEntries, std::function<void()> whatsThis)
{
    // PENDING-DIALOG: wired once the shared menu pieces are on main.
    Q_UNUSED(kind) Q_UNUSED(window) Q_UNUSED(help) Q_UNUSED(self) Q_UNUSED(windowTopic)
    Q_UNUSED(backgroundTopic) Q_UNUSED(topics) Q_UNUSED(ownEntries) Q_UNUSED(whatsThis)
}

} // namespace library
