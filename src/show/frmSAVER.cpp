// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmSAVER.h"

#include "SaverStage.h"

#include "app/AppContext.h"
#include "app/Password.h"
#include "kit/FxImage.h"
#include "kit/FxLabel.h"
#include "kit/FxSnd.h"
#include "platform/Clock.h"
#include "platform/CursorControl.h"
#include "platform/Display.h"
#include "platform/Prompter.h"
#include "slide/FrameStyles.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace show {
namespace {

class StoredPassword final : public PasswordKeeper
{
public:
    bool isSet() const override { return !LoadPassword().isEmpty(); }
    void set(const QString &entry) override
    {
        // A failed hash stores nothing rather than an empty (no) password.
        if (const auto scrambled = ScramblePassword(entry))
            SavePassword(*scrambled);
    }
    bool matches(const QString &entry) const override { return PasswordMatches(entry); }
};

} // namespace
} // namespace show

using namespace show;

frmSAVER::frmSAVER(AppContext &context, ShowMemory &memory, QWidget *parent)
    : frmSAVER(context, memory, Parts{}, parent)
{
}

frmSAVER::frmSAVER(AppContext &context, ShowMemory &memory, const Parts &parts, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      m_ctx(context), m_settings(context.settings)
{
    setObjectName(QStringLiteral("frmSAVER"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setWindowIcon(QIcon(QStringLiteral(":/orvico")));

    fxBACK = new FxImage(this);
    fxBACK->setObjectName(QStringLiteral("fxBACK"));
    fxPIC = new FxImage(fxBACK);
    fxPIC->setObjectName(QStringLiteral("fxPIC"));
    fxPIC->hide();
    fxMarquee = new FxLabel(fxBACK);
    fxMarquee->setObjectName(QStringLiteral("fxMarquee"));
    fxMarquee->setCaptionStyle(true);
    fxMarquee->hide();
    for (QWidget *w : {static_cast<QWidget *>(fxBACK), static_cast<QWidget *>(fxPIC),
                       static_cast<QWidget *>(fxMarquee)}) {
        w->setMouseTracking(true);
        w->setFocusPolicy(Qt::NoFocus);
    }
    fxBACK->setPicture(QImage());
    fxPIC->setPicture(QImage());
    for (FxImage *fx : {fxBACK, fxPIC}) {
        fx->setRandomSource(context.random);
        if (context.clock)
            fx->setClock(context.clock);
    }

    if (!parts.ticker)
        m_ownTicker = std::make_unique<RealTicker>();
    if (!parts.pictures)
        m_ownPictures = std::make_unique<LoaderPictures>();
    if (!parts.sound)
        m_ownSound = std::make_unique<FxSnd>();
    fxPlay = parts.sound ? parts.sound : m_ownSound.get();
    fxPlay->setObjectName(QStringLiteral("fxPlay"));

    for (store::DataSource *db : {&dbPIC, &dbBACK, &dbSongs}) {
        db->setDatabaseName(context.databaseName);
        db->setReadOnly(true);
    }
    dbPIC.setRecordSource(imageQuery(m_settings.DisplaySequence));
    dbBACK.setRecordSource(QStringLiteral("Backgrounds"));
    dbSongs.setRecordSource(songQuery(m_settings.Playlist));

    // A host (XScreenSaver) locks the screen itself.
    m_usePassword = !context.hosted() && GetUsePassword();
    m_keeper = std::make_unique<StoredPassword>();
    m_stage = new SaverStage(*this, m_settings);

    ShowServices s;
    s.stage = m_stage;
    s.pics = &m_pics;
    s.backs = &m_backs;
    s.songs = &m_songs;
    s.sound = fxPlay;
    m_ticker = parts.ticker ? parts.ticker : m_ownTicker.get();
    s.ticker = m_ticker;
    s.random = context.random;
    s.pictures = parts.pictures ? parts.pictures : m_ownPictures.get();
    s.memory = &memory;
    s.cursorPos = [this] { return m_ctx.cursor ? m_ctx.cursor->pos() : QCursor::pos(); };
    s.lastAccepted = &context.lastCursorPos;
    // Read on each end request; a hosted show (the host locks) never asks.
    s.usePassword = [hosted = context.hosted()] { return !hosted && GetUsePassword(); };
    s.ask = [this] { return askPassword(); };
    s.keeper = m_keeper.get();
    s.restoreCursor = [this] {
        if (m_ctx.cursor) {
            while (m_ctx.cursor->showCursor(true) < 0) {
            }
        }
    };
    s.colourCount = context.colourCount > 0 ? context.colourCount : (1 << 24);
    m_controller = std::make_unique<ShowController>(s, m_settings);
    m_controller->slideChange().setPrepareInBackground(true);

    connect(fxBACK, &FxImage::mouseMoved, m_controller.get(), &ShowController::mouseMoved);
    connect(fxPIC, &FxImage::mouseMoved, m_controller.get(), &ShowController::mouseMoved);
    connect(m_controller.get(), &ShowController::slideShown, this, &frmSAVER::slideShown);
    connect(m_controller.get(), &ShowController::showEnded, this, [this] {
        holdInput(false);
        close();
        Q_EMIT showEnded();
    });
}

frmSAVER::~frmSAVER()
{
    // The controller goes first: nothing it still has pending may reach the
    // controls once they start going away.
    m_controller.reset();
}

bool frmSAVER::isHosted() const { return m_ctx.hosted(); }

void frmSAVER::layOutControls()
{
    if (m_ctx.hosted()) {
        // The host's window, whatever its size: a monitor or a preview pane.
        m_stage->layOut(rect());
        return;
    }
    // The display reports sizes in device pixels; widgets are placed in
    // logical coordinates, which differ on a scaled (HiDPI) screen.
    const qreal dpr = devicePixelRatioF();
    const auto logical = [dpr](const QRect &r) { return QRect(r.topLeft(), (QSizeF(r.size()) / dpr).toSize()); };
    const QList<QRect> screens = m_ctx.display ? m_ctx.display->screenGeometries() : QList<QRect>{};
    const QRect primary = m_ctx.display ? logical(m_ctx.display->primaryGeometry())
                                        : QGuiApplication::primaryScreen()->geometry();
    QRect all = primary;
    for (const QRect &r : screens)
        all = all.united(logical(r));
    setGeometry(all);
    m_stage->layOut(primary.translated(-all.topLeft()));
}

void frmSAVER::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A host window follows its monitor's size.
    if (m_ctx.hosted() && isVisible())
        layOutControls();
}

void frmSAVER::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    layOutControls();
    if (m_activationPending)
        return;
    m_activationPending = true;
    // Activation runs once the window is on screen, from the event loop.
    QTimer::singleShot(0, this, &frmSAVER::activate);
}

void frmSAVER::activate()
{
    m_activationPending = false;
    if (!isVisible())
        return;
    if (!m_ctx.hosted()) {
        activateWindow();
        setFocus();
        holdInput(m_usePassword);
    }
    m_controller->activate();
}

// With the desktop lock on, keyboard and mouse stay with the show so no other
// window can be reached around the password.
void frmSAVER::holdInput(bool hold)
{
    if (hold && isVisible()) {
        grabKeyboard();
        grabMouse();
    } else {
        releaseKeyboard();
        releaseMouse();
    }
}

std::optional<QString> frmSAVER::askPassword()
{
    if (!dynamic_cast<QtPrompter *>(m_ctx.prompter) && m_ctx.prompter)
        return m_ctx.prompter->inputBox(passwordTitle(), passwordPrompt(), QString(), true);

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
        while (m_ctx.cursor->showCursor(true) < 0) {
        }
    }
    if (m_usePassword) {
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
            while (m_ctx.cursor->showCursor(false) >= 0) {
            }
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
    // Unload: the clock stops and the music closes.
    m_ticker->setInterval(0);
    fxPlay->setCommand(SoundControl::Close);
    holdInput(false);
    QWidget::closeEvent(event);
}
