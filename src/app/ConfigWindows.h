// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

struct AppContext;
class QMenu;
class QWidget;

// What the configuration windows share: which of them are loaded, moving
// between them, the popup menus with their "Windows" and "Help" submenus,
// and the help topic recorded by the last right click.
namespace config {

// The entries of the "Windows" submenu, in menu order.
enum class WindowId { Main = 0, Edit = 1, Play = 2, Back = 3, Time = 4 };

// The help file's two secondary windows.
enum class HelpWindow { Proc, Main };

// Help-engine commands as the windows issue them.
enum HelpCommand : int { ShowTopic = 1, Quit = 2, Contents = 15, Keyword = 257 };

// The door to the help viewer. `data` is the topic number (ShowTopic) or the
// keyword text (Keyword); ignored otherwise.
class HelpService
{
public:
    virtual ~HelpService() = default;
    virtual void help(HelpWindow window, int command, const QVariant &data = {}) = 0;
};

// The configuration windows in load order. A window is a top-level widget;
// the registry never owns it.
class WindowRegistry : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void registerWindow(WindowId id, QWidget *window);
    QWidget *window(WindowId id) const;
    // Every registered window (also modal helpers registered by name), in
    // the order they were loaded.
    QList<QWidget *> loadOrder() const;

    // Shows the window when hidden, raises and activates it otherwise.
    void showOrFront(WindowId id);
    // Hides every loaded window, in load order (Test).
    void hideAll();
    // The settings dialog: minimise and restore to normal. Where the window
    // system refuses to minimise (no window manager), the dialog is hidden
    // instead and shown again on restore.
    void minimiseDialog();
    void restoreDialog();
    bool dialogMinimised() const;

    // A "Windows" submenu entry chosen in window `from` (the two algorithms
    // of the settings dialog and of the editors).
    void chooseWindowsEntry(WindowId from, int entry);
    // An editor was closed: the dialog comes back when no editor is visible.
    void editorClosed();

private:
    QList<QPair<WindowId, QPointer<QWidget>>> m_windows;
    bool m_dialogHidden = false;  // minimised by the hide fallback
};

// The kinds of popup menu; each gives its window's texts.
enum class MenuKind { Main, Edit, Back, Orv, Time, Marquee, Select };

// What a popup's own entries do (Reset, Apply, Test, Close, Edit Marquee,
// Add All, Remove All ...): text (with accelerator) and action, in order.
struct MenuEntry {
    QString text;
    std::function<void()> run;
};

// Context shared by the help handling of all configuration windows.
struct HelpContext {
    WindowRegistry *windows = nullptr;
    HelpService *help = nullptr;
    // The help topic recorded by the last right click; -1: no particular
    // control. Starts at 0; written only by right clicks.
    qint32 whatsThisContext = 0;
};

// Builds a window's popup menu: its own entries, the "Windows" submenu
// (where the kind has one, with the window's own entry disabled) and the
// "Help" entries. `whatsThis` runs the window's own "What's This ?" rule.
// The menu is parented to `owner`.
QMenu *buildPopupMenu(MenuKind kind, QWidget *owner, HelpContext &ctx, WindowId self,
                      int windowTopic, const QList<MenuEntry> &ownEntries,
                      std::function<void()> whatsThis);

// Right clicks on `window`'s background and on the controls of `topics`
// record the topic in ctx.whatsThisContext (a control without an entry
// records `backgroundTopic`; std::nullopt-like value INT_MIN records
// nothing) and then pop `menu` up at the mouse position.
void installRightClick(QWidget *window, QMenu *menu, HelpContext &ctx, qint32 backgroundTopic,
                       const QHash<QWidget *, qint32> &topics);

// How the configuration mode gets the windows of the other folders; main()
// fills it, so the dialog never links the editor folders. Each factory
// loads its window hidden and registers it; an empty one means the window
// is not part of this build (its button then does nothing visible).
struct ConfigFactories {
    std::function<QWidget *(AppContext &, HelpContext &)> makeEdit;  // frmEdit (and its frmBack)
    std::function<QWidget *(AppContext &, HelpContext &)> makeTime;  // frmTime
    std::function<QWidget *(AppContext &, HelpContext &)> makePlay;  // frmPlay
    // Runs the show in this process with ShowMode false; `ended` is called
    // once the show window has closed.
    std::function<bool(AppContext &, std::function<void()> ended)> runTestShow;
};

} // namespace config
