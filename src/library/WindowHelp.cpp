// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowHelp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QWidget>

namespace library {

void showWindowTopic(config::HelpContext &help, int topic)
{
    // Without a help service this does nothing.
    if (help.help)
        help.help->help(config::HelpWindow::Main, config::ShowTopic, topic);
}

void whatsThisByContext(config::HelpContext &help)
{
    if (!help.help)
        return;
    // An explicit context wins; zero or below falls back to the focused widget's topic, and a
    // topic of 0 shows nothing.
    qint32 topic = help.whatsThisContext;
    if (topic <= 0)
        topic = config::helpTopicOf(QApplication::focusWidget());
    if (topic != 0)
        help.help->help(config::HelpWindow::Proc, config::ShowTopic, topic);
}

QWidget *registeredWindow(config::HelpContext &help, config::WindowId id)
{
    return help.windows ? help.windows->window(id) : nullptr;
}

void registerWindow(config::HelpContext &help, config::WindowId id, QWidget *window)
{
    if (help.windows)
        help.windows->registerWindow(id, window);
}

void registerOther(config::HelpContext &help, QWidget *window)
{
    if (help.windows)
        help.windows->registerOther(window);
}

void showOrFront(config::HelpContext &help, config::WindowId id, QWidget *fallback)
{
    // The registered window is preferred; the fallback is shown, raised and activated only when
    // none is registered for this id.
    if (help.windows && help.windows->window(id)) {
        help.windows->showOrFront(id);
    } else if (fallback) {
        fallback->show();
        fallback->raise();
        fallback->activateWindow();
    }
}

void editorClosed(config::HelpContext &help)
{
    if (help.windows)
        help.windows->editorClosed();
}

void runDialogTest(config::HelpContext &help)
{
    // Clicks the button named cmdTest in the registered Main window, when there is one and it has
    // such a button.
    QWidget *dialog = registeredWindow(help, config::WindowId::Main);
    if (auto *test = dialog ? dialog->findChild<QAbstractButton *>(QStringLiteral("cmdTest")) : nullptr)
        test->click();
}

void installWindowMenu(config::MenuKind kind, QWidget *window, config::HelpContext &help, config::WindowId self,
                       int windowTopic, qint32 backgroundTopic, const QHash<QWidget *, qint32> &topics,
                       const QList<config::MenuEntry> &entries, std::function<void()> whatsThis)
{
    // Only positive topics are set on their widgets, while the whole map still goes to
    // installRightClick.
    for (auto it = topics.cbegin(); it != topics.cend(); ++it) {
        if (it.value() > 0)
            config::setHelpTopic(it.key(), it.value());
    }
    // The window itself gets windowTopic, so a widget without a topic of its own can fall back to
    // it.
    config::setHelpTopic(window, windowTopic);
    QMenu *menu = config::buildPopupMenu(kind, window, help, self, windowTopic, entries, std::move(whatsThis));
    config::installRightClick(window, menu, help, backgroundTopic, topics);
}

} // namespace library
