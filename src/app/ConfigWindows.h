// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <climits>
#include <functional>
#include <memory>

struct AppContext;
class QMenu;
class QWidget;
namespace help {
class HelpViewer;
}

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

// The help service of the program: our help viewer (platform/HelpViewer)
// reading the pages from the help folder.
class ViewerHelpService final : public HelpService
{
public:
    // An empty folder means the folder the program finds beside itself.
    explicit ViewerHelpService(const QString &folder = {});
    ~ViewerHelpService() override;
    void help(HelpWindow window, int command, const QVariant &data = {}) override;
    help::HelpViewer &viewer() { return *m_viewer; }

private:
    std::unique_ptr<help::HelpViewer> m_viewer;
};

// The configuration windows in load order. A window is a top-level widget;
// the registry never owns it.
class WindowRegistry : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void registerWindow(WindowId id, QWidget *window);
    // A window outside the "Windows" menu (the system information, the
    // image file chooser, the marquee editor): Test hides it, Unload
    // closes it.
    void registerOther(QWidget *window);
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
    // An editor was closed: another editor still open takes the keyboard, or
    // else the dialog comes back.
    void editorClosed();
    // Closes every loaded window except the dialog, the last loaded first
    // (the dialog's Unload).
    void closeOthers();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        int id; // a WindowId, or -1 for a window outside the "Windows" menu
        QPointer<QWidget> window;
    };
    bool m_closingAll = false;    // the dialog's unload is closing the windows
    bool m_closingEditor = false; // a close request is being turned into Close
    QList<Entry> m_windows;
    bool m_dialogHidden = false; // minimised by the hide fallback
};

// The kinds of popup menu; each gives its window's texts.
enum class MenuKind { Main, Edit, Back, Orv, Time, Marquee, Select };

// A popup menu's layout, in order: the window's own entries (Reset, Apply,
// Test, Close, Edit Marquee, a "Collections" submenu with Add All and Remove
// All ...), separators, and the two places where the shared "Windows"
// submenu and the "Help" entries go.
struct MenuEntry
{
    enum class Kind { Command, Separator, WindowsSlot, HelpSlot };
    Kind kind = Kind::Command;
    QString text; // with accelerator
    std::function<void()> run;
    QString objectName;        // mnuTest, mnuExit ...
    QList<MenuEntry> children; // non-empty: a submenu

    static MenuEntry command(const QString &text, std::function<void()> run, const QString &objectName = {});
    static MenuEntry submenu(const QString &text, const QList<MenuEntry> &children, const QString &objectName = {});
    static MenuEntry separator();
    static MenuEntry windowsSlot();
    static MenuEntry helpSlot();
};

// Context shared by the help handling of all configuration windows.
struct HelpContext
{
    WindowRegistry *windows = nullptr;
    HelpService *help = nullptr;
    // The help topic recorded by the last right click; -1: no particular
    // control. Starts at 0; written only by right clicks.
    qint32 whatsThisContext = 0;
};

// Builds a window's popup menu from `ownEntries`: the windows slot becomes
// the "Windows" submenu (its entry for `self` disabled; entries named
// mnuWindow(i) or, in MNU_EDIT and MNU_ORV, mnuWin(i)), the help slot the
// "Help" submenu with mnuHow(0) to mnuHow(3) (in MNU_MARQUEE and
// MNU_SELECT the four entries stand directly in the popup). Help entries:
// "Table of Contents" (command 15), "About this Form"/"Help on this Form"
// (`windowTopic` in the Main window), "What's This ?" (`whatsThis`, the
// window's own rule), "How Do I?"/"How do I?" (keyword "How Do I").
// The menu is parented to `owner`.
QMenu *buildPopupMenu(MenuKind kind, QWidget *owner, HelpContext &ctx, WindowId self, int windowTopic,
                      const QList<MenuEntry> &ownEntries, std::function<void()> whatsThis);

// The right click records nothing (frmTime's background).
constexpr qint32 kKeepTopic = INT_MIN;
// The right click records the control's topic of the moment (helpTopicOf),
// for a control whose topic changes (the settings dialog's tab control).
constexpr qint32 kTopicOfControl = INT_MIN + 1;

// Right clicks on `window`'s background and on the controls of `topics`
// record the topic in ctx.whatsThisContext and then pop `menu` up at the
// mouse position. A click on a widget inside a listed control (a list's
// viewport, a combo's button) counts for that control; a click elsewhere
// records `backgroundTopic` (kKeepTopic: records nothing). Call it once the
// window's controls exist: it watches the widgets there at that moment.
void installRightClick(QWidget *window, QMenu *menu, HelpContext &ctx, qint32 backgroundTopic,
                       const QHash<QWidget *, qint32> &topics);

// The help topic a control gives to F1 and to "What's This ?" when nothing
// was right-clicked: kept on the widget, found on it or its nearest parent
// that has one (0: none).
void setHelpTopic(QWidget *control, qint32 topic);
qint32 helpTopicOf(const QWidget *control);

// F1 anywhere in `window` runs `onF1`.
void installF1(QWidget *window, std::function<void()> onF1);

// The busy pointer over a window while something it shows is on its way
// (a preview, thumbnails, a write waiting for the database). Counted, so
// the pointer comes back only when the last of them has ended.
void beginBusy(QWidget *window);
void endBusy(QWidget *window);
// One caller's share of that count: begins or ends it when `busy` differs
// from what the caller last asked, which `shown` keeps.
void setBusy(QWidget *window, bool busy, bool &shown);

// How the configuration mode gets the windows of the other folders; main()
// fills it, so the dialog never links the editor folders. Each factory
// loads its window hidden and registers it; an empty one means the window
// is not part of this build (its button then does nothing visible).
struct ConfigFactories
{
    std::function<QWidget *(AppContext &, HelpContext &)> makeEdit; // frmEdit (and its frmBack)
    std::function<QWidget *(AppContext &, HelpContext &)> makeTime; // frmTime
    std::function<QWidget *(AppContext &, HelpContext &)> makePlay; // frmPlay
    // Runs the show in this process with ShowMode false; `ended` is called
    // once the show window has closed.
    std::function<bool(AppContext &, std::function<void()> ended)> runTestShow;
};

} // namespace config
