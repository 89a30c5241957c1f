// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmSAVER.h"

#include "LockBox.h"
#include "SaverStage.h"

#include "app/AppContext.h"
#include "app/Password.h"
#include "folders/Indexing.h"
#include "kit/FxImage.h"
#include "kit/FxLabel.h"
#include "kit/FxSnd.h"
#include "platform/Clock.h"
#include "platform/CursorControl.h"
#include "platform/Display.h"
#include "platform/Prompter.h"
#include "platform/WindowSystem.h"
#include "slide/FrameStyles.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace show {
namespace {

constexpr int IndexingDelayMs = 3000;

// The password that held when the show started, for the whole show: another
// program changing the settings file underneath (removing the password line,
// say) cannot open the lock.
class StoredPassword final : public PasswordKeeper
{
public:
    explicit StoredPassword(std::function<void()> notSaved)
        : m_stored(LoadPassword())
        , m_notSaved(std::move(notSaved))
    { }
    bool isSet() const override { return !m_stored.isEmpty(); }
    void set(const QString &entry) override
    {
        // A failed hash stores nothing rather than an empty (no) password.
        const auto scrambled = ScramblePassword(entry);
        if (!scrambled) {
            m_notSaved();
            return;
        }
        m_stored = *scrambled;
        if (!SavePassword(*scrambled))
            m_notSaved();
    }
    bool matches(const QString &entry) const override { return PasswordMatchesStored(m_stored, entry); }

private:
    QString m_stored;
    std::function<void()> m_notSaved;
};

// On X11 the show's windows stand above every other window without the
// window manager's say; on Wayland the compositor places windows, and a
// full-screen window is how a program asks for a whole output.
Qt::WindowFlags showWindowFlags()
{
    if (onWayland())
        return Qt::Window | Qt::FramelessWindowHint;
    return Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool | Qt::X11BypassWindowManagerHint;
}

// A black window over a screen the show does not stand on (an X screen, or a
// Wayland output), so no part of the desktop shows around the show. Input on
// it counts as input on the show.
class ScreenCover final : public QWidget
{
public:
    ScreenCover(QScreen *screen, std::function<void()> key, std::function<void()> moved)
        : QWidget(nullptr, showWindowFlags())
        , m_key(std::move(key))
        , m_moved(std::move(moved))
    {
        setObjectName(QStringLiteral("frmSAVERCover"));
        setAttribute(Qt::WA_DeleteOnClose);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::black);
        setPalette(pal);
        setAutoFillBackground(true);
        setMouseTracking(true);
        setCursor(Qt::BlankCursor);
        setScreen(screen);
        if (onWayland()) {
            // Qt takes a window's screen from where it lies: the output's own
            // place keeps the cover on its output when it asks for it whole.
            setGeometry(screen->geometry());
            setWindowState(Qt::WindowFullScreen);
            return;
        }
        QRect area = screen->geometry();
        for (const QScreen *sibling : screen->virtualSiblings())
            area = area.united(sibling->geometry());
        setGeometry(area);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        event->accept();
        m_key();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        event->accept();
        m_moved();
    }
    void closeEvent(QCloseEvent *event) override { event->ignore(); }

private:
    std::function<void()> m_key;
    std::function<void()> m_moved;
};

} // namespace
} // namespace show

using namespace show;

frmSAVER::frmSAVER(AppContext &context, ShowMemory &memory, QWidget *parent)
    : frmSAVER(context, memory, Parts{}, parent)
{ }

frmSAVER::frmSAVER(AppContext &context, ShowMemory &memory, const Parts &parts, QWidget *parent)
    : QWidget(parent, showWindowFlags())
    , m_ctx(context)
    , m_settings(context.settings)
    , m_wayland(!context.hosted() && onWayland())
    , m_throttle(context.clock ? *context.clock : static_cast<const Clock &>(m_ownClock))
{
    setUpWindow();
    buildControls(parts);
    openData();
    prepareLock();
    m_stage = new SaverStage(*this, {fxBACK, fxPIC, fxMarquee}, m_settings);
    buildController(parts, memory);
    connectSignals();
}

// Black, borderless, above everything; the same look with and without the
// focus.
void frmSAVER::setUpWindow()
{
    setObjectName(QStringLiteral("frmSAVER"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    // The show looks the same whether it has the focus or not: a palette that
    // differs would repaint the whole screen when the window is activated,
    // just as the first picture is due.
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = QPalette::ColorRole(role);
        pal.setBrush(QPalette::Inactive, r, pal.brush(QPalette::Active, r));
    }
    setPalette(pal);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    if (m_wayland) {
        // The compositor gives a full-screen window the whole output, with
        // no title bar and above the desktop's panels.
        QScreen *primary = QGuiApplication::primaryScreen();
        setScreen(primary);
        setGeometry(primary->geometry());
        setWindowState(Qt::WindowFullScreen);
    }
}

void frmSAVER::buildControls(const Parts &parts)
{
    fxBACK = new FxImage(this);
    fxBACK->setObjectName(QStringLiteral("fxBACK"));
    fxPIC = new FxImage(fxBACK);
    fxPIC->setObjectName(QStringLiteral("fxPIC"));
    fxPIC->hide();
    fxMarquee = new FxLabel(fxBACK);
    fxMarquee->setObjectName(QStringLiteral("fxMarquee"));
    fxMarquee->setCaptionStyle(true);
    fxMarquee->hide();
    for (QWidget *w :
         {static_cast<QWidget *>(fxBACK), static_cast<QWidget *>(fxPIC), static_cast<QWidget *>(fxMarquee)}) {
        w->setMouseTracking(true);
        w->setFocusPolicy(Qt::NoFocus);
    }
    fxBACK->setPicture(QImage());
    fxPIC->setPicture(QImage());
    for (FxImage *fx : {fxBACK, fxPIC}) {
        fx->setRandomSource(m_ctx.random);
        if (m_ctx.clock)
            fx->setClock(m_ctx.clock);
    }

    if (!parts.ticker)
        m_ownTicker = std::make_unique<RealTicker>();
    if (!parts.pictures)
        m_ownPictures = std::make_unique<LoaderPictures>();
    if (!parts.sound)
        m_ownSound = std::make_unique<FxSnd>();
    fxPlay = parts.sound ? parts.sound : m_ownSound.get();
    fxPlay->setObjectName(QStringLiteral("fxPlay"));
}

void frmSAVER::openData()
{
    for (store::DataSource *db : {&dbPIC, &dbBACK, &dbSongs}) {
        db->setDatabaseName(m_ctx.databaseName);
        db->setReadOnly(true);
    }
    dbPIC.setRecordSource(imageQuery(m_settings.DisplaySequence));
    dbBACK.setRecordSource(QStringLiteral("Backgrounds"));
    dbSongs.setRecordSource(songQuery(m_settings.Playlist));
}

void frmSAVER::prepareLock()
{
    m_stored = std::make_unique<StoredPassword>([this] { tellPasswordNotSaved(); });
    m_keeper = std::make_unique<ThrottledKeeper>(*m_stored, m_throttle);
    // A host (XScreenSaver) locks the screen itself.
    if (!m_ctx.hosted()) {
        if (GetUsePassword())
            startLock();
        // The flag turned on while the show runs locks it from then on.
        m_lockWatch.setInterval(1000);
        connect(&m_lockWatch, &QTimer::timeout, this, &frmSAVER::lockWanted);
        m_lockWatch.start();
    }
}

void frmSAVER::buildController(const Parts &parts, ShowMemory &memory)
{
    ShowServices s;
    s.stage = m_stage;
    s.pics = &m_pics;
    s.backs = &m_backs;
    s.songs = &m_songs;
    s.sound = fxPlay;
    m_ticker = parts.ticker ? parts.ticker : m_ownTicker.get();
    s.ticker = m_ticker;
    s.random = m_ctx.random;
    s.pictures = parts.pictures ? parts.pictures : m_ownPictures.get();
    s.memory = &memory;
    s.cursorPos = [this] { return m_ctx.cursor ? m_ctx.cursor->pos() : QCursor::pos(); };
    s.lastAccepted = &m_ctx.lastCursorPos;
    // Read on each end request; once on, the lock stays on for the whole
    // show. A hosted show (the host locks) never asks.
    s.usePassword = [this] { return lockWanted(); };
    s.ask = [this] { return askPassword(); };
    s.keeper = m_keeper.get();
    s.restoreCursor = [this] {
        if (m_ctx.cursor) {
            while (m_ctx.cursor->showCursor(true) < 0) { }
        }
    };
    s.colourCount = m_ctx.colourCount > 0 ? m_ctx.colourCount : (1 << 24);
    if (m_settings.DisplaySequence == 1 && !m_ctx.databaseName.isEmpty()) {
        m_deckFile = folders::FairShuffle::fileFor(m_ctx.databaseName);
        m_deck.load(m_deckFile);
        s.shuffle = &m_deck;
        // Written a moment after it moves (and when the show ends), not on
        // every draw.
        m_deckSave.setSingleShot(true);
        m_deckSave.setInterval(2000);
        connect(&m_deckSave, &QTimer::timeout, this, &frmSAVER::saveDeck);
    }
    m_controller = std::make_unique<ShowController>(s, m_settings);
    connect(m_controller.get(), &ShowController::shuffleMoved, this, [this] {
        if (!m_deckSave.isActive())
            m_deckSave.start();
    });
    m_controller->slideChange().setPrepareInBackground(true);
}

void frmSAVER::connectSignals()
{
    connect(fxBACK, &FxImage::mouseMoved, m_controller.get(), &ShowController::mouseMoved);
    connect(fxPIC, &FxImage::mouseMoved, m_controller.get(), &ShowController::mouseMoved);
    connect(m_controller.get(), &ShowController::slideShown, this, &frmSAVER::slideShown);
    // The folders are read from a few seconds after the first slide: shows
    // starting together on several screens all get their first slide first.
    connect(
        m_controller.get(), &ShowController::slideShown, this,
        [this] { QTimer::singleShot(IndexingDelayMs, this, &frmSAVER::startIndexing); }, Qt::SingleShotConnection);
    connect(m_controller.get(), &ShowController::showEnded, this, [this] {
        m_closing = true;
        m_lockWatch.stop();
        holdInput(false);
        for (const QPointer<QWidget> &cover : std::as_const(m_covers)) {
            if (cover)
                cover->deleteLater();
        }
        m_covers.clear();
        close();
        Q_EMIT showEnded();
    });
}

frmSAVER::~frmSAVER()
{
    // The controller goes first: nothing it still has pending may reach the
    // controls once they start going away.
    m_controller.reset();
    if (m_deckSave.isActive())
        saveDeck();
    if (m_indexing)
        m_indexing->setWatching(false);
    if (m_ctx.display)
        m_ctx.display->setChangedHandler({});
    m_lock.reset();
    for (const QPointer<QWidget> &cover : std::as_const(m_covers))
        delete cover.data();
}

bool frmSAVER::isHosted() const
{
    return m_ctx.hosted();
}

bool frmSAVER::lockWanted()
{
    if (!m_usePassword && !m_ctx.hosted() && !m_closing && GetUsePassword())
        startLock();
    return m_usePassword;
}

// From now on the show ends only with the password, and keyboard and mouse
// stay with it. A flag turned off later does not open it.
void frmSAVER::startLock()
{
    m_usePassword = true;
    m_lockWatch.stop();
    if (!m_lock && m_ctx.prompter && m_ctx.prompter->showsOnScreen()) {
        m_lock = InputLock::create(this);
        if (m_lock) {
            connect(m_lock.get(), &InputLock::keyEvent, this, &frmSAVER::lockKey);
            connect(m_lock.get(), &InputLock::buttonEvent, this, &frmSAVER::lockButton);
            connect(m_lock.get(), &InputLock::pointerMoved, this, &frmSAVER::lockPointerMoved);
            connect(m_lock.get(), &InputLock::windowDestroyed, this, &frmSAVER::lockWindowDestroyed);
        }
    }
    // Before activation the hold starts with the window; after it, now.
    if (m_activated && !m_box)
        holdInput(true);
}

void frmSAVER::layOutControls()
{
    if (m_ctx.hosted()) {
        // The host's window, whatever its size: a monitor or a preview pane.
        m_stage->layOut(rect());
        return;
    }
    if (m_wayland) {
        // One output: the size the compositor gave, or before that the
        // output's own (logical) size, which is what it will give.
        const QScreen *s = screen();
        const QSize size = isVisible() || !s ? this->size() : s->geometry().size();
        resize(size);
        m_stage->layOut(QRect(QPoint(0, 0), size));
        return;
    }
    // The display reports sizes in device pixels; widgets are placed in
    // logical coordinates, which differ on a scaled (HiDPI) screen.
    const qreal dpr = devicePixelRatioF();
    const auto logical = [dpr](const QRect &r) { return QRect(r.topLeft(), (QSizeF(r.size()) / dpr).toSize()); };
    const QList<QRect> screens = m_ctx.display ? m_ctx.display->screenGeometries() : QList<QRect>{};
    const QRect primary
        = m_ctx.display ? logical(m_ctx.display->primaryGeometry()) : QGuiApplication::primaryScreen()->geometry();
    QRect all = primary;
    for (const QRect &r : screens)
        all = all.united(logical(r));
    setGeometry(all);
    m_stage->layOut(primary.translated(-all.topLeft()));
}

void frmSAVER::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A host window follows its monitor's size, a Wayland window its output's.
    if ((m_ctx.hosted() || m_wayland) && isVisible())
        layOutControls();
}

void frmSAVER::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    layOutControls();
    // A window renewed after another client destroyed it is the same show.
    if (m_activationPending || m_activated)
        return;
    m_activationPending = true;
    // Activation runs once the window is on screen, from the event loop.
    QTimer::singleShot(0, this, &frmSAVER::activate);
}

void frmSAVER::prepareFirstSlide()
{
    // A host's window gets its size when it is embedded.
    if (m_ctx.hosted())
        return;
    layOutControls();
    m_controller->prepareFirstSlide();
    // A show with pictures starts without the folders being read beside
    // it; one without waits for them.
    if (m_controller->lastImageIndex() < 0)
        startIndexing();
}

void frmSAVER::saveDeck()
{
    m_deckSave.stop();
    if (!m_deckFile.isEmpty())
        m_deck.save(m_deckFile);
}

// The show starts from the rows the database holds; the folders are read
// beside it, and what they add or lose joins the show as it runs.
void frmSAVER::startIndexing()
{
    if (m_indexing || m_ctx.databaseName.isEmpty())
        return;
    m_indexing = &folders::Indexing::shared();
    connect(m_indexing, &folders::Indexing::picturesChanged, this, [this] {
        if (m_controller)
            m_controller->picturesChanged();
    });
    connect(m_indexing, &folders::Indexing::folderChecked, this, [this](qint64, int collection, bool available) {
        if (m_controller)
            m_controller->setCollectionAvailable(collection, available);
    });
    m_indexing->setWatching(true);
    m_indexing->indexAll(m_ctx.databaseName);
}

void frmSAVER::activate()
{
    m_activationPending = false;
    if (!isVisible())
        return;
    m_activated = true;
    if (m_ctx.hosted() && m_controller->lastImageIndex() < 0)
        startIndexing();
    if (!m_ctx.hosted()) {
        coverOtherScreens();
        // A monitor or screen that comes while the show runs is covered at
        // once, locked or not.
        if (m_ctx.display) {
            m_ctx.display->setChangedHandler([this] {
                if (m_closing)
                    return;
                layOutControls();
                coverOtherScreens();
                raiseShow();
            });
        }
        if (!m_wayland)
            activateWindow();
        setFocus();
        holdInput(m_usePassword);
    }
    m_controller->activate();
}

// Every X screen the show does not stand on gets a black cover.
void frmSAVER::coverOtherScreens()
{
    QScreen *own = screen();
    // On Wayland every output is a sibling of every other, and each needs a
    // window of its own.
    const auto sharing = [this](QScreen *s) { return m_wayland ? QList<QScreen *>{s} : s->virtualSiblings(); };
    QList<QScreen *> done = own ? sharing(own) : QList<QScreen *>{};
    // A cover whose screen went away has been moved to another one by now,
    // where it would stand over the show or over another cover.
    for (QPointer<QWidget> &cover : m_covers) {
        if (!cover)
            continue;
        QScreen *s = cover->screen();
        if (!s || done.contains(s)) {
            cover->deleteLater();
            cover = nullptr;
            continue;
        }
        done += sharing(s);
    }
    m_covers.removeAll(QPointer<QWidget>());
    for (QScreen *s : QGuiApplication::screens()) {
        if (done.contains(s))
            continue;
        done += s->virtualSiblings();
        auto *cover = new ScreenCover(
            s, [this] { lockKeyOrEnd(); },
            [this] {
                if (m_controller)
                    m_controller->mouseMoved();
            });
        cover->show();
        m_covers.append(cover);
    }
}

// With the desktop lock on, keyboard and mouse stay with the show from its
// start until the right password ends it, so no other window can be reached
// around the password. On X11 the hold lives on the root window and never
// moves: the password box gets its keys from the show.
void frmSAVER::holdInput(bool hold)
{
    // A Wayland program cannot hold keyboard or pointer (the desktop's
    // locker does the locking there).
    if (m_wayland)
        return;
    if (m_lock) {
        if (hold && isVisible()) {
            m_lock->engage();
            updateKeptOnTop();
        } else {
            m_lock->release();
        }
        return;
    }
    if (hold && isVisible()) {
        grabKeyboard();
        grabMouse();
    } else {
        releaseKeyboard();
        releaseMouse();
    }
}

void frmSAVER::updateKeptOnTop()
{
    if (!m_lock || m_closing)
        return;
    QList<WId> windows{winId()};
    for (const QPointer<QWidget> &cover : std::as_const(m_covers)) {
        if (cover)
            windows.append(cover->winId());
    }
    if (m_box)
        windows.append(m_box->winId());
    m_lock->setKeptOnTop(windows);
}

void frmSAVER::raiseShow()
{
    // Inside a host's window the host keeps the stacking and the focus; on
    // Wayland the compositor does.
    if (isHosted() || m_wayland)
        return;
    if (m_box) {
        // The box stays on top and keeps its keys.
        updateKeptOnTop();
        return;
    }
    raise();
    for (const QPointer<QWidget> &cover : std::as_const(m_covers)) {
        if (cover)
            cover->raise();
    }
    if (QApplication::activeWindow() != this)
        activateWindow();
    updateKeptOnTop();
}

void frmSAVER::requestEnd()
{
    if (m_endQueued || m_closing)
        return;
    m_endQueued = true;
    // Not from inside the lock's event handling: the password box runs its
    // own event loop.
    QTimer::singleShot(0, this, [this] {
        if (m_controller && !m_box)
            m_controller->keyPressed();
        m_endQueued = false;
        // Keys typed after the box closed, while it was still on its way out,
        // count as typed at the show now: the first of them asks again.
        const QList<InputLock::Key> rest = std::exchange(m_earlyKeys, {});
        if (m_closing || !m_controller || m_controller->hasEnded())
            return;
        for (const InputLock::Key &key : rest)
            lockKey(key);
    });
}

void frmSAVER::lockKeyOrEnd()
{
    if (m_controller)
        m_controller->keyPressed();
}

void frmSAVER::lockKey(const InputLock::Key &key)
{
    if (m_box) {
        m_box->deliverKey(key);
        return;
    }
    // Keys typed while the box is on its way go into it.
    if (m_endQueued)
        m_earlyKeys.append(key);
    else if (key.press)
        requestEnd();
}

void frmSAVER::lockButton(QPoint rootPos, Qt::MouseButton button, bool press)
{
    if (m_box)
        m_box->deliverButton(rootPos, button, press);
}

void frmSAVER::lockPointerMoved()
{
    if (m_box || m_moveQueued || m_closing)
        return;
    m_moveQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_moveQueued = false;
        if (m_controller && !m_box)
            m_controller->mouseMoved();
    });
}

// Another client destroyed one of our windows (xdotool windowclose): it
// comes back at once, and the hold on the root window never went away.
void frmSAVER::lockWindowDestroyed(WId window)
{
    if (m_closing)
        return;
    QWidget *lost = nullptr;
    if (window == winId())
        lost = this;
    else if (m_box && window == m_box->winId())
        lost = m_box;
    for (const QPointer<QWidget> &cover : std::as_const(m_covers)) {
        if (cover && window == cover->winId())
            lost = cover;
    }
    renewNativeWindow(lost);
    if (lost == this)
        raiseShow();
    updateKeptOnTop();
}

void frmSAVER::tellPasswordNotSaved()
{
    const QString text = tr("The password could not be saved: the settings file cannot be written.");
    if (!m_lock) {
        if (m_ctx.prompter)
            m_ctx.prompter->criticalBox(passwordTitle(), text);
        return;
    }
    auto *message = new QMessageBox(QMessageBox::Critical, passwordTitle(), text, QMessageBox::Ok);
    message->setWindowFlags(Qt::Widget);
    LockBox box(passwordTitle(), message);
    showBoxOnTop(box);
    box.exec();
    m_box = nullptr;
}

// Shows a box of the locked show on the show's screen, kept above the show
// until it closes.
void frmSAVER::showBoxOnTop(LockBox &box)
{
    box.placeOn(screen());
    m_box = &box;
    connect(&box, &LockBox::closing, this, [this] {
        m_box = nullptr;
        updateKeptOnTop();
    });
    box.show();
    updateKeptOnTop();
}

std::optional<QString> frmSAVER::askPasswordLocked()
{
    QPointer<frmSAVER> self(this);
    auto *dialog = new QInputDialog(nullptr, Qt::Widget);
    dialog->setWindowTitle(passwordTitle());
    dialog->setLabelText(QtPrompter::displayText(passwordPrompt()));
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setTextEchoMode(QLineEdit::Password);
    dialog->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    LockBox box(passwordTitle(), dialog);
    box.setWait([this] { return m_throttle.remainingMs(); });
    // The pointer shows while the box is open and hides again after it.
    if (m_ctx.cursor) {
        while (m_ctx.cursor->showCursor(true) < 0) { }
    }
    showBoxOnTop(box);
    bool finished = false;
    connect(&box, &QDialog::finished, this, [&finished] { finished = true; });
    // Keys typed after one of them closed the box are kept for the show.
    QList<InputLock::Key> early = std::exchange(m_earlyKeys, {});
    qsizetype used = 0;
    while (used < early.size() && !finished)
        box.deliverKey(early.at(used++));
    m_earlyKeys = early.mid(used);
    const bool accepted = (finished ? box.result() : box.exec()) == QDialog::Accepted;
    const QString text = dialog->textValue();
    if (!self)
        return std::nullopt;
    m_box = nullptr;
    if (m_ctx.cursor) {
        while (m_ctx.cursor->showCursor(false) >= 0) { }
    }
    updateKeptOnTop();
    if (!accepted)
        return std::nullopt;
    return text;
}

std::optional<QString> frmSAVER::askPassword()
{
    if (m_ctx.prompter && !m_ctx.prompter->showsOnScreen())
        return m_ctx.prompter->inputBox(passwordTitle(), passwordPrompt(), QString(), true);
    if (m_lock)
        return askPasswordLocked();

    QPointer<frmSAVER> self(this);
    holdInput(false);
    QInputDialog dialog(this);
    dialog.setWindowTitle(passwordTitle());
    dialog.setLabelText(QtPrompter::displayText(passwordPrompt()));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    // The pointer shows while the box is open and hides again after it.
    if (m_ctx.cursor) {
        while (m_ctx.cursor->showCursor(true) < 0) { }
    }
    if (m_usePassword && !m_wayland) {
        // The box takes over the hold while it is open: keys go to its entry.
        QTimer::singleShot(50, &dialog, [&dialog] {
            if (auto *edit = dialog.findChild<QLineEdit *>())
                edit->grabKeyboard();
        });
    }
    const bool accepted = dialog.exec() == QDialog::Accepted;
    const QString text = dialog.textValue();
    if (auto *edit = dialog.findChild<QLineEdit *>())
        edit->releaseKeyboard();
    if (self) {
        if (m_ctx.cursor) {
            while (m_ctx.cursor->showCursor(false) >= 0) { }
        }
        holdInput(m_usePassword);
    }
    if (!accepted)
        return std::nullopt;
    return text;
}

void frmSAVER::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    // Inside a host's window input is the host's business.
    if (!m_ctx.hosted())
        m_controller->keyPressed();
}

void frmSAVER::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    m_controller->mouseMoved();
}

void frmSAVER::closeEvent(QCloseEvent *event)
{
    // A close request from elsewhere (another client's WM_DELETE_WINDOW) is
    // no way around the lock; without the lock it asks to end, as a key does.
    if (!m_closing && m_controller && !m_controller->hasEnded()) {
        event->ignore();
        if (!m_usePassword)
            m_controller->keyPressed();
        return;
    }
    // Unload: the clock stops and the music closes.
    m_ticker->setInterval(0);
    fxPlay->setCommand(SoundControl::Close);
    holdInput(false);
    QWidget::closeEvent(event);
}
