// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ShowController.h"
#include "ShowMemory.h"
#include "StoreRecords.h"

#include "app/SaverSettings.h"
#include "folders/FairShuffle.h"
#include "platform/Clock.h"
#include "platform/InputLock.h"
#include "store/DataSource.h"

#include <QFocusEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

struct AppContext;
class Clock;
class FxImage;
class FxLabel;
class LockBox;
class SoundControl;
class Ticker;

namespace show {
class SaverStage;
}
namespace folders {
class Indexing;
}
namespace slide {
class PictureSource;
}

// The full-screen show window. It covers every screen in black and shows the
// slides on the primary one; a key press or a mouse movement anywhere asks
// the show to end. The decisions live in ShowController; this window only
// owns the controls, the data sources and the wiring.
class frmSAVER : public QWidget
{
    Q_OBJECT
public:
    // What a test or a benchmark may hand in instead of the real parts.
    struct Parts
    {
        Ticker *ticker = nullptr;
        slide::PictureSource *pictures = nullptr;
        SoundControl *sound = nullptr;
    };

    explicit frmSAVER(AppContext &context, show::ShowMemory &memory, QWidget *parent = nullptr);
    frmSAVER(AppContext &context, show::ShowMemory &memory, const Parts &parts, QWidget *parent = nullptr);
    ~frmSAVER() override;

    show::ShowController *controller() const { return m_controller.get(); }
    // Lays the window out and asks for the first slide's pictures, before
    // the window is shown.
    void prepareFirstSlide();
    // Drawing into a window another program handed over (XScreenSaver).
    bool isHosted() const;

    store::DataSource dbPIC;
    store::DataSource dbBACK;
    store::DataSource dbSongs;

Q_SIGNALS:
    void slideShown();
    // The show has ended and the window has closed.
    void showEnded();

public:
    // Brings the show (and the covers of the other screens) to the top,
    // except over an open password box, which stays above it.
    void raiseShow();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    // Nothing on the show changes with the focus: no repaint of the screen.
    void focusInEvent(QFocusEvent *event) override { event->accept(); }
    void focusOutEvent(QFocusEvent *event) override { event->accept(); }
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setUpWindow();
    void buildControls(const Parts &parts);
    void openData();
    void prepareLock();
    void buildController(const Parts &parts, show::ShowMemory &memory);
    void connectSignals();
    void activate();
    bool lockWanted();
    void startLock();
    void layOutControls();
    std::optional<QString> askPassword();
    std::optional<QString> askPasswordLocked();
    void holdInput(bool hold);
    void coverOtherScreens();
    void updateKeptOnTop();
    void showBoxOnTop(LockBox &box);
    void lockKey(const InputLock::Key &key);
    void lockButton(QPoint rootPos, Qt::MouseButton button, bool press);
    void lockPointerMoved();
    void lockWindowDestroyed(WId window);
    void requestEnd();
    void lockKeyOrEnd();
    void tellPasswordNotSaved();
    void startIndexing();
    void saveDeck();

    AppContext &m_ctx;
    SaverSettings m_settings;
    // A show of its own on Wayland (not inside XScreenSaver's window).
    const bool m_wayland;
    bool m_usePassword = false;
    // Looks for the password flag turned on while the show runs.
    QTimer m_lockWatch;
    show::StoreRecords m_pics{dbPIC};
    show::StoreRecords m_backs{dbBACK};
    show::StoreRecords m_songs{dbSongs};
    std::unique_ptr<Ticker> m_ownTicker;
    Ticker *m_ticker = nullptr;
    std::unique_ptr<slide::PictureSource> m_ownPictures;
    std::unique_ptr<SoundControl> m_ownSound;
    SystemClock m_ownClock;
    show::PasswordThrottle m_throttle;
    std::unique_ptr<show::PasswordKeeper> m_stored;
    std::unique_ptr<show::PasswordKeeper> m_keeper;
    // Held while the desktop lock is on (X11); the covers of other X screens.
    std::unique_ptr<InputLock> m_lock;
    QList<QPointer<QWidget>> m_covers;
    LockBox *m_box = nullptr;
    bool m_endQueued = false;
    QList<InputLock::Key> m_earlyKeys;
    bool m_moveQueued = false;
    bool m_closing = false;
    bool m_activated = false;
    show::SaverStage *m_stage = nullptr;
    std::unique_ptr<show::ShowController> m_controller;
    bool m_activationPending = false;
    // "Random": the deck of the show's pictures, kept between runs.
    folders::FairShuffle m_deck;
    QString m_deckFile;
    QTimer m_deckSave;
    // Folder collections are brought up to date while the show runs.
    QPointer<folders::Indexing> m_indexing;

    FxImage *fxBACK = nullptr;
    FxImage *fxPIC = nullptr;
    FxLabel *fxMarquee = nullptr;
    SoundControl *fxPlay = nullptr;
};
