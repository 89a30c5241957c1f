// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConfigWindows.h"

#include "platform/HelpViewer.h"
#include "platform/WindowSystem.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace config {

// ---- help service --------------------------------------------------------

ViewerHelpService::ViewerHelpService(const QString &folder)
    : m_viewer(std::make_unique<help::HelpViewer>(folder.isEmpty() ? help::helpFolder() : folder))
{ }

// The defaulted destructor sits here, where help::HelpViewer is a complete type, as destroying
// m_viewer needs.
ViewerHelpService::~ViewerHelpService() = default;

void ViewerHelpService::help(HelpWindow window, int command, const QVariant &data)
{
    // Only HelpWindow::Main maps to the viewer's main window; any other value goes to Proc.
    const auto which = window == HelpWindow::Main ? help::HelpViewer::Window::Main : help::HelpViewer::Window::Proc;
    // ShowTopic reads data as a number and Keyword as text; any other command is ignored.
    switch (command) {
    case ShowTopic: m_viewer->showTopic(which, data.toInt()); break;
    case Quit: m_viewer->quit(); break;
    case Contents: m_viewer->showContents(which); break;
    case Keyword: m_viewer->showKeyword(which, data.toString()); break;
    default: break;
    }
}

// ---- window registry -----------------------------------------------------

namespace {

bool isEditor(int id)
{
    // The editors are the ids from Edit to Time inclusive, so an editor's id has to lie in that
    // range of WindowId to be counted as one.
    return id >= int(WindowId::Edit) && id <= int(WindowId::Time);
}

} // namespace

void WindowRegistry::registerWindow(WindowId id, QWidget *window)
{
    // A null window is ignored. Registering an id twice keeps both entries, and window() returns
    // the earlier live one.
    if (!window)
        return;
    m_windows.append({int(id), window});
    if (isEditor(int(id)))
        window->installEventFilter(this);
}

bool WindowRegistry::eventFilter(QObject *watched, QEvent *event)
{
    // A close request on an editor from outside (the window manager's
    // Alt+F4) does what the editor's Close button does: it hides the editor
    // and brings the dialog back when no other editor is open. Left to
    // itself it would hide the editor with the dialog still minimised
    // (hidden, without a window manager: nothing left on screen), or unload
    // the editor for good. Only the dialog's unload (closeOthers) really
    // closes the editors.
    if (event->type() == QEvent::Close && !m_closingAll && !m_closingEditor) {
        // Only a top-level widget is handled this way; any other Close event passes on.
        auto *editor = qobject_cast<QWidget *>(watched);
        if (editor && editor->isWindow()) {
            event->ignore();
            // The flag makes a Close event sent while the Close button runs pass straight through,
            // so it does not come back into this branch.
            m_closingEditor = true;
            auto *close = editor->findChild<QAbstractButton *>(QStringLiteral("cmdExit"));
            // A missing or disabled cmdExit does the button's work here: hide, then hand the
            // keyboard on or bring the dialog back.
            if (close && close->isEnabled()) {
                close->click();
            } else {
                editor->hide();
                editorClosed();
            }
            m_closingEditor = false;
            // The close was ignored and consumed, so the editor stays loaded and is only hidden.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowRegistry::registerOther(QWidget *window)
{
    // Id -1 marks a window that is not one of the WindowId windows; it is still listed by
    // loadOrder, so hideAll and closeOthers reach it.
    if (window)
        m_windows.append({-1, window});
}

QWidget *WindowRegistry::window(WindowId id) const
{
    // Entries whose window has been destroyed read as null through QPointer and are skipped. The
    // result is null when nothing live is registered.
    for (const Entry &e : m_windows) {
        if (e.id == int(id) && e.window)
            return e.window;
    }
    return nullptr;
}

QList<QWidget *> WindowRegistry::loadOrder() const
{
    // Registration order, leaving out destroyed windows.
    QList<QWidget *> out;
    for (const Entry &e : m_windows) {
        if (e.window)
            out << e.window.data();
    }
    return out;
}

void WindowRegistry::showOrFront(WindowId id)
{
    QWidget *w = window(id);
    if (!w)
        return;
    // A dialog hidden in place of minimising comes back through restoreDialog, which also clears
    // its minimised and maximised states.
    if (id == WindowId::Main && m_dialogHidden) {
        restoreDialog();
        return;
    }
    if (!w->isVisible())
        w->show();
    // The window takes the keyboard also where no window manager gives it.
    w->raise();
    w->activateWindow();
}

void WindowRegistry::hideAll()
{
    for (QWidget *w : loadOrder())
        w->hide();
}

void WindowRegistry::minimiseDialog()
{
    QWidget *dialog = window(WindowId::Main);
    // A missing or already hidden dialog is left alone.
    if (!dialog || !dialog->isVisible())
        return;
    // A Wayland compositor may ignore a request to minimise (sway has no
    // minimised windows): the dialog would stay in front of the editor.
    if (onWayland()) {
        // The flag makes dialogMinimised and showOrFront treat the hidden dialog as minimised.
        dialog->hide();
        m_dialogHidden = true;
        return;
    }
    dialog->showMinimized();
    // Without a window manager nothing iconifies the window: it would stay
    // on screen in front of the editor. Hide it then, and show it again on
    // restore.
    QPointer<QWidget> guard(dialog);
    // The check waits 300 ms. The guard covers a dialog destroyed in that time, and a window
    // already iconified, restored or hidden is left as it is.
    QTimer::singleShot(300, this, [this, guard] {
        if (!guard || !guard->isMinimized() || !guard->isVisible())
            return;
        QWindow *handle = guard->windowHandle();
        // Still exposed while flagged minimised means nothing took it off the screen.
        if (handle && handle->isExposed()) {
            guard->hide();
            m_dialogHidden = true;
        }
    });
}

void WindowRegistry::restoreDialog()
{
    QWidget *dialog = window(WindowId::Main);
    if (!dialog)
        return;
    // The flag is cleared before showing, so a later dialogMinimised reads false.
    m_dialogHidden = false;
    dialog->setWindowState(dialog->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

bool WindowRegistry::dialogMinimised() const
{
    QWidget *dialog = window(WindowId::Main);
    // True when the dialog is hidden here or minimised by the window manager; false when no dialog
    // is registered.
    return dialog && (m_dialogHidden || dialog->isMinimized());
}

void WindowRegistry::chooseWindowsEntry(WindowId from, int entry)
{
    // The entry is the Windows menu index, which equals the WindowId value; anything outside 0 to
    // Time is ignored.
    if (entry < 0 || entry > int(WindowId::Time))
        return;
    const auto target = WindowId(entry);
    if (target == WindowId::Main) {
        showOrFront(WindowId::Main);
        // Chosen from an editor, a minimised or maximised dialog also comes back at normal size;
        // chosen from the dialog itself, it is only brought to the front.
        if (from != WindowId::Main && window(WindowId::Main)
            && (dialogMinimised() || window(WindowId::Main)->isMaximized()))
            restoreDialog();
        return;
    }
    QWidget *editor = window(target);
    // An editor that is not part of this build: nothing happens, and the
    // dialog stays where it is.
    if (!editor)
        return;
    showOrFront(target);
    // The editor paints at once, before the dialog is minimised.
    editor->repaint();
    // Going from one editor to another leaves an already minimised dialog as it is; from the
    // dialog, it is always minimised.
    if (from == WindowId::Main || !dialogMinimised())
        minimiseDialog();
}

void WindowRegistry::editorClosed()
{
    // The first visible editor in registration order gets the keyboard. The dialog comes back only
    // when no editor is visible.
    for (const Entry &e : m_windows) {
        if (isEditor(e.id) && e.window && e.window->isVisible()) {
            // The keyboard goes to an editor still open, also where no
            // window manager hands it on.
            e.window->activateWindow();
            return;
        }
    }
    restoreDialog();
}

void WindowRegistry::closeOthers()
{
    QWidget *dialog = window(WindowId::Main);
    const QList<QWidget *> order = loadOrder();
    // The flag lets the editors' Close events pass the filter, so they really close. Windows close
    // in reverse load order, and the dialog is skipped.
    m_closingAll = true;
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        if (*it != dialog)
            (*it)->close();
    }
    m_closingAll = false;
}

// ---- popup menus ---------------------------------------------------------

MenuEntry MenuEntry::command(const QString &text, std::function<void()> run, const QString &objectName)
{
    MenuEntry e;
    e.text = text;
    e.run = std::move(run);
    e.objectName = objectName;
    return e;
}

// The kind is left at its default; addEntries builds a submenu only from a Command entry with
// children, so an empty list gives a plain action.
MenuEntry MenuEntry::submenu(const QString &text, const QList<MenuEntry> &children, const QString &objectName)
{
    MenuEntry e;
    e.text = text;
    e.children = children;
    e.objectName = objectName;
    return e;
}

MenuEntry MenuEntry::separator()
{
    MenuEntry e;
    e.kind = Kind::Separator;
    return e;
}

// A placeholder for the Windows submenu that buildPopupMenu supplies.
MenuEntry MenuEntry::windowsSlot()
{
    MenuEntry e;
    e.kind = Kind::WindowsSlot;
    return e;
}

// A placeholder for the help items, nested or inline, that buildPopupMenu supplies.
MenuEntry MenuEntry::helpSlot()
{
    MenuEntry e;
    e.kind = Kind::HelpSlot;
    return e;
}

namespace {

// Recurses into submenus and passes on the same windows and help builders, so slots work at any
// depth. A command without run becomes an action that does nothing.
void addEntries(QMenu *menu, const QList<MenuEntry> &entries, const std::function<void(QMenu *)> &windows,
                const std::function<void(QMenu *)> &help)
{
    for (const MenuEntry &e : entries) {
        switch (e.kind) {
        case MenuEntry::Kind::Separator: menu->addSeparator(); break;
        case MenuEntry::Kind::WindowsSlot: windows(menu); break;
        case MenuEntry::Kind::HelpSlot: help(menu); break;
        case MenuEntry::Kind::Command:
            if (!e.children.isEmpty()) {
                QMenu *sub = menu->addMenu(e.text);
                sub->menuAction()->setObjectName(e.objectName);
                addEntries(sub, e.children, windows, help);
            } else {
                QAction *action = menu->addAction(e.text);
                action->setObjectName(e.objectName);
                if (e.run)
                    QObject::connect(action, &QAction::triggered, menu, [run = e.run] { run(); });
            }
            break;
        }
    }
}

} // namespace

QMenu *buildPopupMenu(MenuKind kind, QWidget *owner, HelpContext &ctx, WindowId self, int windowTopic,
                      const QList<MenuEntry> &ownEntries, std::function<void()> whatsThis)
{
    // The menu is owned by owner. kNames is indexed by MenuKind, so the enum's order has to match
    // these seven names.
    auto *menu = new QMenu(owner);
    static const char *const kNames[]
        = {"MNU_MAIN", "MNU_EDIT", "MNU_BACK", "MNU_ORV", "MNU_TIME", "MNU_MARQUEE", "MNU_SELECT"};
    menu->setObjectName(QLatin1String(kNames[int(kind)]));
    // Actions read ctx when they are triggered, not when they are built, so ctx must outlive the
    // menu.
    HelpContext *context = &ctx;

    auto windows = [kind, self, context](QMenu *parent) {
        QMenu *sub = parent->addMenu(QObject::tr("Windows"));
        // Edit and Orv name the submenu and its entries mnuWin; every other kind uses mnuWindows
        // and mnuWindow.
        const bool shortName = kind == MenuKind::Edit || kind == MenuKind::Orv;
        sub->menuAction()->setObjectName(shortName ? QStringLiteral("mnuWin") : QStringLiteral("mnuWindows"));
        const QStringList texts{
            QStringLiteral("Orvane - Main"), QStringLiteral("Collection Editor"), QStringLiteral("Playlist Editor"),
            kind == MenuKind::Back ? QStringLiteral("Background Editor") : QStringLiteral("Background Browser"),
            QStringLiteral("Timeline Editor")};
        // WindowId follows the menu's order.
        static const WindowId kEntryWindow[]
            = {WindowId::Main, WindowId::Edit, WindowId::Play, WindowId::Back, WindowId::Time};
        for (int i = 0; i < texts.size(); ++i) {
            QAction *a = sub->addAction(texts[i]);
            a->setObjectName(QStringLiteral("%1(%2)")
                                 .arg(shortName ? QStringLiteral("mnuWin") : QStringLiteral("mnuWindow"))
                                 .arg(i));
            // The entry for the menu's own window is disabled.
            a->setEnabled(kEntryWindow[i] != self);
            const WindowId target = kEntryWindow[i];
            QObject::connect(a, &QAction::triggered, sub, [context, self, target] {
                // A registry set after the menu was built is still used; a null one makes the
                // entry do nothing.
                if (context->windows)
                    context->windows->chooseWindowsEntry(self, int(target));
            });
        }
    };

    auto help = [kind, windowTopic, context, whatsThis](QMenu *parent) {
        // Marquee and Select put the four help items straight into the parent menu; the other
        // kinds put them in a Help submenu.
        const bool inline_ = kind == MenuKind::Marquee || kind == MenuKind::Select;
        QMenu *target = parent;
        if (!inline_) {
            target = parent->addMenu(QObject::tr("Help"));
            target->menuAction()->setObjectName(QStringLiteral("mnuHelp"));
        }
        const bool about = kind == MenuKind::Main || kind == MenuKind::Marquee;
        const bool capitalDo = kind == MenuKind::Main || kind == MenuKind::Back || kind == MenuKind::Marquee;
        const QStringList texts{QStringLiteral("Table of Contents"),
                                about ? QStringLiteral("About this Form") : QStringLiteral("Help on this Form"),
                                QStringLiteral("What's This ?"),
                                capitalDo ? QStringLiteral("How Do I?") : QStringLiteral("How do I?")};
        for (int i = 0; i < texts.size(); ++i) {
            QAction *a = target->addAction(texts[i]);
            a->setObjectName(QStringLiteral("mnuHow(%1)").arg(i));
            QObject::connect(a, &QAction::triggered, target, [i, context, windowTopic, whatsThis] {
                HelpService *svc = context->help;
                // The items dispatch by position: 0 opens the contents in the Proc window, 1 shows
                // this window's topic in the Main window, 2 calls whatsThis, and 3 searches the
                // keyword "How Do I".
                switch (i) {
                case 0:
                    if (svc)
                        svc->help(HelpWindow::Proc, Contents);
                    break;
                case 1:
                    if (svc)
                        svc->help(HelpWindow::Main, ShowTopic, windowTopic);
                    break;
                case 2:
                    if (whatsThis)
                        whatsThis();
                    break;
                default:
                    if (svc)
                        svc->help(HelpWindow::Proc, Keyword, QStringLiteral("How Do I"));
                    break;
                }
            });
        }
    };

    addEntries(menu, ownEntries, windows, help);
    return menu;
}

// ---- right clicks, topics, F1 --------------------------------------------

namespace {

constexpr char kTopicProperty[] = "orvaneHelpTopic";

class RightClickFilter final : public QObject
{
public:
    // The filter is a child of the window, so it is deleted with it, and m_window never dangles
    // while the filter lives.
    RightClickFilter(QWidget *window, QMenu *menu, HelpContext &ctx, qint32 background, QHash<QWidget *, qint32> topics)
        : QObject(window)
        , m_window(window)
        , m_menu(menu)
        , m_ctx(ctx)
        , m_background(background)
        , m_topics(std::move(topics))
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *me = static_cast<QMouseEvent *>(event);
            // Only a right press is handled. It is consumed, so the control under the cursor never
            // sees it; other buttons pass through.
            if (me->button() != Qt::RightButton)
                return false;
            record(qobject_cast<QWidget *>(watched));
            if (m_menu)
                m_menu->popup(me->globalPosition().toPoint());
            return true;
        }
        // The controls' own context menus (a text box's Cut/Copy/Paste)
        // would come up behind ours. The menu key's own event is dropped
        // too: its key press has already opened the menu (keyFromKeyboard).
        if (event->type() == QEvent::ContextMenu)
            return true;
        return false;
    }

public:
    // Shift+F10 or the menu key: the menu of the control that holds the
    // keyboard, at that control, with its topic recorded as a right click
    // on it would.
    void keyFromKeyboard()
    {
        // Nothing happens when the menu has been destroyed or the window does not hold the
        // keyboard.
        if (!m_menu || !m_window->isActiveWindow())
            return;
        QWidget *focus = m_window->focusWidget();
        // Focus in another window, or none at all, falls back to the window itself.
        if (!focus || focus->window() != m_window)
            focus = m_window;
        record(focus);
        const QRect r = focus->rect();
        // The menu opens at the control's horizontal centre and at most 24 px down: a 200×100
        // control gives (100, 24), an 80×20 one (40, 10).
        m_menu->popup(focus->mapToGlobal(QPoint(r.width() / 2, std::min(r.height() / 2, 24))));
    }

private:
    void record(QWidget *w)
    {
        // Walks up from the clicked widget, stopping short of the window, and the nearest widget
        // listed in m_topics wins. kTopicOfControl reads that widget's own property through
        // helpTopicOf.
        for (QWidget *p = w; p && p != m_window; p = p->parentWidget()) {
            const auto it = m_topics.constFind(p);
            if (it != m_topics.constEnd()) {
                m_ctx.whatsThisContext = *it == kTopicOfControl ? helpTopicOf(p) : *it;
                return;
            }
        }
        // With no listed widget, the background topic applies; kKeepTopic leaves the previous
        // whatsThisContext in place.
        if (m_background != kKeepTopic)
            m_ctx.whatsThisContext = m_background;
    }

    QWidget *m_window;
    QPointer<QMenu> m_menu;
    HelpContext &m_ctx;
    qint32 m_background;
    QHash<QWidget *, qint32> m_topics;
};

} // namespace

void installRightClick(QWidget *window, QMenu *menu, HelpContext &ctx, qint32 backgroundTopic,
                       const QHash<QWidget *, qint32> &topics)
{
    if (!window)
        return;
    // Only the window and the children it has now are filtered. Controls added later get no
    // right-click menu, and QMenus and children of other windows are skipped.
    auto *filter = new RightClickFilter(window, menu, ctx, backgroundTopic, topics);
    window->installEventFilter(filter);
    for (const QKeySequence &keys : {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
        auto *shortcut = new QShortcut(keys, window);
        // Both keys act only while this window is active.
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, filter, [filter] { filter->keyFromKeyboard(); });
    }
    for (QWidget *child : window->findChildren<QWidget *>()) {
        // The popup menus themselves are children of the window.
        if (qobject_cast<QMenu *>(child) || child->window() != window)
            continue;
        child->installEventFilter(filter);
    }
}

void setHelpTopic(QWidget *control, qint32 topic)
{
    if (control)
        control->setProperty(kTopicProperty, topic);
}

qint32 helpTopicOf(const QWidget *control)
{
    // Walks up to and including the top-level window, and the nearest control with the property
    // wins. A topic set to 0 still counts as set and ends the search; with none set, the result is
    // 0.
    for (const QWidget *w = control; w; w = w->parentWidget()) {
        const QVariant v = w->property(kTopicProperty);
        if (v.isValid())
            return v.toInt();
        if (w->isWindow())
            break;
    }
    return 0;
}

void installF1(QWidget *window, std::function<void()> onF1)
{
    if (!window)
        return;
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_F1), window);
    shortcut->setContext(Qt::WindowShortcut);
    // An empty function makes F1 do nothing.
    QObject::connect(shortcut, &QShortcut::activated, window, [onF1 = std::move(onF1)] {
        if (onF1)
            onF1();
    });
}

void beginBusy(QWidget *window)
{
    if (!window)
        return;
    // Calls nest through the counter kept in the orvaneBusy property: begin, begin, end leaves the
    // busy cursor, and the last end restores it.
    const int count = window->property("orvaneBusy").toInt();
    window->setProperty("orvaneBusy", count + 1);
    if (count == 0)
        window->setCursor(Qt::BusyCursor);
}

void endBusy(QWidget *window)
{
    if (!window)
        return;
    const int count = window->property("orvaneBusy").toInt();
    // An end without a matching begin is ignored.
    if (count <= 0)
        return;
    window->setProperty("orvaneBusy", count - 1);
    if (count == 1)
        window->unsetCursor();
}

void setBusy(QWidget *window, bool busy, bool &shown)
{
    // shown records whether this caller already holds a count, so repeated setBusy(true) adds only
    // one and setBusy(false) removes only its own.
    if (busy == shown)
        return;
    shown = busy;
    if (busy)
        beginBusy(window);
    else
        endBusy(window);
}

} // namespace config
