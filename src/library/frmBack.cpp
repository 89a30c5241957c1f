// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmBack.h"

#include "CollectionRules.h"
#include "ImageEdits.h"
#include "WindowHelp.h"
#include "frmEdit.h"
#include "frmSelect.h"

#include "app/AppContext.h"
#include "app/EditorKeys.h"
#include "app/StoreWriter.h"
#include "app/Profile.h"
#include "app/WindowPlacement.h"
#include "kit/FxImage.h"
#include "kit/WindowLook.h"
#include "kit/PictureLoader.h"
#include "platform/Display.h"
#include "platform/Prompter.h"

#include <QApplication>
#include <QFileInfo>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

using library::ThumbStrip;

namespace {
// 960 × 780 twips.
constexpr QSize kThumbSize(64, 52);
// Object name shared by every thumbnail. The drop handler compares a drag's source with it, so
// only drags from another thumbnail select anything.
const QString kThumbName = QStringLiteral("fxBack");

// Border of the selected thumbnail. showSelection gives every other thumbnail a default
// BorderStyle.
BorderStyle selectedBorder()
{
    BorderStyle b;
    b.borderWidth = 2;
    b.borderColor = 0x00000000;
    return b;
}
} // namespace

// Controls are built before layOut, connectSignals and installHelp, which all use their pointers.
frmBack::frmBack(AppContext &context, config::HelpContext &help, frmEdit *editor, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::Tool)
    , m_ctx(context)
    , m_help(help)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("frmBack"));
    setWindowTitle(tr("Backgrounds"));
    look::applyWindowLook(this, look::EditorFont);
    // The data source is only named and pointed at the Backgrounds table here. The first read
    // happens in activate().
    dbBACKGROUNDS.setDatabaseName(context.databaseName);
    dbBACKGROUNDS.setRecordSource(QStringLiteral("Backgrounds"));

    buildControls();
    layOut();
    connectSignals();
    installHelp();
    // The writer is created after the controls. activate() checks it, and storeDecoded sends every
    // database write through it.
    m_writer = new config::PatientWriter(*this, context.prompter, context.databaseName);
    config::installEditorKeys(this, [this] { closeBrowser(); });
}

// Hiding, unlike closing, runs no closeEvent, so the placement is not saved here. The window keeps
// its strip and requests for the next show.
void frmBack::closeBrowser()
{
    hide();
    library::editorClosed(m_help);
}

void frmBack::buildControls()
{
    // Each thumbnail gets its slot index, a fixed size, drag and drop, and keyboard focus. Its
    // keys go through eventFilter below.
    for (int i = 0; i < ThumbStrip::Count; ++i) {
        FxImage *fx = new FxImage(this);
        fx->setObjectName(kThumbName);
        fx->setIndex(i);
        fx->setFixedSize(kThumbSize);
        fx->setDragMode(true);
        fx->setAcceptDrops(true);
        fx->setFocusPolicy(Qt::StrongFocus);
        fx->installEventFilter(this);
        fx->setPicture(QImage());
        fxBack[i] = fx;
    }
    hsbBack = new config::FocusScrollBar(Qt::Horizontal, this);
    hsbBack->setObjectName(QStringLiteral("hsbBack"));
    // Placeholder range only: activate() sets the maximum from the record count.
    hsbBack->setRange(0, 1);
    hsbBack->setPageStep(1);
    cmdAddBack = new QPushButton(tr("Add"), this);
    cmdAddBack->setObjectName(QStringLiteral("cmdAddBack"));
    cmdReplaceBack = new QPushButton(tr("Replace"), this);
    cmdReplaceBack->setObjectName(QStringLiteral("cmdReplaceBack"));
    cmdReset = new QPushButton(tr("Reset"), this);
    cmdReset->setObjectName(QStringLiteral("cmdReset"));
    cmdApply = new QPushButton(tr("Apply"), this);
    cmdApply->setObjectName(QStringLiteral("cmdApply"));
    cmdHelp = new QPushButton(tr("Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdExit = new QPushButton(tr("&Close"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
}

void frmBack::layOut()
{
    auto *thumbs = new QGridLayout;
    for (int i = 0; i < ThumbStrip::Count; ++i)
        thumbs->addWidget(fxBack[i], i / 2, i % 2);
    auto *left = new QVBoxLayout;
    left->addLayout(thumbs);
    left->addWidget(hsbBack);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {cmdAddBack, cmdReplaceBack, cmdReset, cmdApply, cmdHelp, cmdExit})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *all = new QHBoxLayout(this);
    all->addLayout(left);
    all->addLayout(buttons);
    // The layout fixes the window at its size hint, so it cannot be resized.
    all->setSizeConstraint(QLayout::SetFixedSize);
}

void frmBack::connectSignals()
{
    for (int i = 0; i < ThumbStrip::Count; ++i) {
        // i is the slot the drag landed on. That slot is selected, not the one the drag came from.
        connect(fxBack[i], &FxImage::dropped, this, [this, i](const QString &source, int, QPoint) {
            if (source == kThumbName)
                thumbDropped(i);
        });
    }
    connect(hsbBack, &QScrollBar::valueChanged, this, &frmBack::sliderMoved);
    connect(cmdApply, &QPushButton::clicked, this, &frmBack::Apply);
    connect(cmdReset, &QPushButton::clicked, this, &frmBack::Reset);
    connect(cmdAddBack, &QPushButton::clicked, this, [this] { AddBackground(); });
    connect(cmdReplaceBack, &QPushButton::clicked, this, [this] { ReplaceBackground(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { library::showWindowTopic(m_help, WindowTopic); });
    connect(cmdExit, &QPushButton::clicked, this, &frmBack::closeBrowser);
    // The shared loader reports every finished request to every listener. thumbLoaded matches ids,
    // so other windows' results pass through unused. The error text is ignored.
    connect(&PictureLoader::shared(), &PictureLoader::finished, this,
            [this](quint64 id, const QImage &image, const QString &) { thumbLoaded(id, image); });
}

// Popup menu, right-click topics and F1.
void frmBack::installHelp()
{
    // Each thumbnail gets 1040, the same number as WindowTopic.
    QHash<QWidget *, qint32> topics{{cmdAddBack, 1043}, {cmdReplaceBack, 1044}, {cmdReset, 1045},
                                    {cmdApply, 1046},   {cmdHelp, 1047},        {cmdExit, 1048}};
    for (FxImage *fx : fxBack)
        topics.insert(fx, 1040);
    // "What's This ?" here names this window's thumbnail topic after a right
    // click, else the focused control's topic.
    library::installWindowMenu(config::MenuKind::Back, this, m_help, config::WindowId::Back, WindowTopic, -1, topics,
                               {config::MenuEntry::windowsSlot(), config::MenuEntry::separator(),
                                config::MenuEntry::command(
                                    tr("Reset"), [this] { Reset(); }, QStringLiteral("mnuReset")),
                                config::MenuEntry::command(
                                    tr("Apply"), [this] { Apply(); }, QStringLiteral("mnuApply")),
                                config::MenuEntry::command(
                                    tr("Test"), [this] { library::runDialogTest(m_help); }, QStringLiteral("mnuTest")),
                                config::MenuEntry::helpSlot(),
                                config::MenuEntry::command(
                                    tr("Close"), [this] { closeBrowser(); }, QStringLiteral("mnuExit"))},
                               [this] {
                                   if (!m_help.help)
                                       return;
                                   // After a right click, topic 1041 is shown whatever the stored
                                   // context holds. Otherwise the focused control's topic is
                                   // shown, and a topic of zero shows nothing.
                                   if (m_help.whatsThisContext > 0) {
                                       m_help.help->help(config::HelpWindow::Proc, config::ShowTopic, 1041);
                                       return;
                                   }
                                   if (const qint32 topic = config::helpTopicOf(QApplication::focusWidget()))
                                       m_help.help->help(config::HelpWindow::Proc, config::ShowTopic, topic);
                               });
    // F1 runs through the Help button, so both reach the same topic.
    config::installF1(this, [this] { cmdHelp->click(); });
}

// The thumbnails from the keyboard: the arrow keys go from one to the next
// as they stand (two columns, three rows), Enter or Space picks one as a
// click does.
bool frmBack::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    // Only key presses on thumbnails are handled. Their position in fxBack gives the slot index.
    const auto it = std::find(fxBack.begin(), fxBack.end(), watched);
    if (it == fxBack.end())
        return QWidget::eventFilter(watched, event);
    const int i = int(it - fxBack.begin());
    const auto *key = static_cast<QKeyEvent *>(event);
    int next = -1;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: thumbDropped(i); return true;
    // Left only moves from the right column (odd i) and Right only from the left column. Up and
    // Down step a whole row, ±2.
    case Qt::Key_Left: next = i % 2 ? i - 1 : -1; break;
    case Qt::Key_Right: next = i % 2 ? -1 : i + 1; break;
    case Qt::Key_Up: next = i - 2; break;
    case Qt::Key_Down: next = i + 2; break;
    default: return QWidget::eventFilter(watched, event);
    }
    // Moves past either end are dropped: from slot 1, Up gives -1 and focus stays.
    if (next >= 0 && next < ThumbStrip::Count)
        fxBack[next]->setFocus(Qt::TabFocusReason);
    // An arrow key is consumed even at an edge, so it never moves focus out of the thumbnails.
    return true;
}

frmBack::~frmBack()
{
    // Zero marks a slot with no decode pending.
    for (quint64 id : m_requests) {
        if (id)
            PictureLoader::shared().cancel(id);
    }
    // Saves the placement only if showEvent loaded one.
    if (m_placed)
        UnloadPlacement(this, objectName());
}

void frmBack::closeEvent(QCloseEvent *event)
{
    // Unload closes the window, and the placement is saved on the way.
    if (m_placed)
        UnloadPlacement(this, objectName());
    QWidget::closeEvent(event);
}

void frmBack::showEvent(QShowEvent *event)
{
    if (!m_placed) {
        m_placed = true;
        // A nonzero stored X or Y counts as a saved placement. Only when neither is set does the
        // window go beside the editor.
        const bool stored = ReadINI(objectName(), QStringLiteral("X"), QString()).toDouble() != 0
            || ReadINI(objectName(), QStringLiteral("Y"), QString()).toDouble() != 0;
        LoadPlacement(this, objectName(), m_ctx.workingPath);
        // The first time, beside the Collection Editor rather than over it.
        if (!stored && m_editor && m_editor->isVisible()) {
            const QRect screen = m_editor->screen()->availableGeometry();
            const QRect editor = m_editor->frameGeometry();
            // Placed 8 px right of the editor; if it would pass the screen's right edge, it goes 8
            // px left of it, no further left than the screen. Example: editor 900–1200, width 200,
            // screen right 1279: 1208 + 200 is past the edge, so x = 900 − 200 − 8 = 692.
            QPoint at(editor.right() + 8, editor.top());
            if (at.x() + width() > screen.right())
                at.setX(std::max(screen.left(), editor.left() - width() - 8));
            move(at);
        }
    }
    QWidget::showEvent(event);
    // Passes the show on to m_refresh, which calls activate() through the lambda it was built
    // with.
    m_refresh.shown();
}

void frmBack::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    m_refresh.changed(this, event);
}

void frmBack::activate()
{
    // While a write waits for the database, reading it would only wait too.
    if (m_activating || m_writer->waiting())
        return;
    m_activating = true;
    dbBACKGROUNDS.refresh();
    const int count = dbBACKGROUNDS.recordset().recordCount();
    hsbBack->setMaximum(ThumbStrip::sliderMaximumFor(count));
    m_lastSliderValue = hsbBack->value();
    // fill returns the slots whose records changed, and only those are decoded.
    fetch(m_strip.fill(dbBACKGROUNDS.recordset(), hsbBack->value()));
    showSelection();
    m_activating = false;
}

void frmBack::sliderMoved(int value)
{
    if (m_activating)
        return;
    // The change is measured from the last value seen, so a value already handled gives delta 0
    // and nothing happens.
    const int delta = value - m_lastSliderValue;
    m_lastSliderValue = value;
    if (delta == 0)
        return;
    // A single step shifts the strip by one record.
    if (delta == 1 || delta == -1) {
        const int before = m_strip.first();
        const QList<int> changed = m_strip.step(dbBACKGROUNDS.recordset(), delta);
        if (m_strip.first() != before) {
            // The pictures (and their pending decodes) move with their records.
            if (delta == 1) {
                // Moving forward, each slot takes the next slot's picture and pending request id,
                // and the last slot is blanked. Only the slots step() lists are decoded again.
                for (int i = 0; i + 1 < ThumbStrip::Count; ++i) {
                    fxBack[i]->setPicture(fxBack[i + 1]->picture());
                    m_requests[i] = m_requests[i + 1];
                }
                m_requests[ThumbStrip::Count - 1] = 0;
                fxBack[ThumbStrip::Count - 1]->setPicture(QImage());
            } else {
                for (int i = ThumbStrip::Count - 1; i > 0; --i) {
                    fxBack[i]->setPicture(fxBack[i - 1]->picture());
                    m_requests[i] = m_requests[i - 1];
                }
                m_requests[0] = 0;
                fxBack[0]->setPicture(QImage());
            }
        }
        fetch(changed);
    } else {
        // Larger jumps refill the strip from the new value.
        fetch(m_strip.fill(dbBACKGROUNDS.recordset(), value));
    }
    showSelection();
}

void frmBack::fetch(const QList<int> &thumbs)
{
    auto &rs = dbBACKGROUNDS.recordset();
    for (int i = 0; i < ThumbStrip::Count; ++i) {
        // Slots the strip leaves empty lose their picture and any pending decode.
        if (m_strip.isEmpty(i)) {
            if (m_requests[i])
                PictureLoader::shared().cancel(m_requests[i]);
            m_requests[i] = 0;
            fxBack[i]->setPicture(QImage());
        }
    }
    for (int i : thumbs) {
        if (m_requests[i])
            PictureLoader::shared().cancel(m_requests[i]);
        m_requests[i] = 0;
        fxBack[i]->setPicture(QImage());
        // A slot whose record can no longer be found stays blank, and so does one with an empty
        // blob.
        if (!store::ok(rs.findFirst(QStringLiteral("ID = %1").arg(m_strip.idAt(i)))) || rs.noMatch())
            continue;
        const QByteArray bytes = rs.blob(QStringLiteral("Background"));
        if (!bytes.isEmpty())
            m_requests[i] = PictureLoader::shared().requestBytes(bytes, fxBack[i]->size() * devicePixelRatioF());
    }
    showBusy();
    // When nothing is pending, thumbnailsReady is emitted at once, even if no decode was needed.
    if (pendingThumbnails() == 0)
        Q_EMIT thumbnailsReady();
}

// The busy pointer while thumbnails are on their way.
void frmBack::showBusy()
{
    // Called after each change to m_requests, so the pointer follows pendingThumbnails().
    config::setBusy(this, pendingThumbnails() > 0, m_pointerBusy);
}

int frmBack::pendingThumbnails() const
{
    // Counts the nonzero ids; zero means the slot waits for nothing.
    return int(std::count_if(m_requests.begin(), m_requests.end(), [](quint64 id) { return id != 0; }));
}

void frmBack::thumbLoaded(quint64 id, const QImage &image)
{
    if (id == 0)
        return;
    // The preview decode goes to the editor only while the editor is visible; otherwise the image
    // is dropped.
    if (id == m_resetRequest) {
        m_resetRequest = 0;
        if (m_editor && m_editor->isVisible())
            m_editor->tryBackground(image);
        return;
    }
    // m_fileRequest is cleared before storing, so storeFile accepts a new file once this one is
    // decoded.
    if (id == m_fileRequest) {
        m_fileRequest = 0;
        storeDecoded(image);
        return;
    }
    // Ids that match no slot are ignored: cancelled, overwritten by a strip shift, or belonging to
    // another window.
    for (int i = 0; i < ThumbStrip::Count; ++i) {
        if (m_requests[i] == id) {
            m_requests[i] = 0;
            fxBack[i]->setPicture(image);
            showBusy();
            if (pendingThumbnails() == 0)
                Q_EMIT thumbnailsReady();
            return;
        }
    }
}

// A decoded background file goes into the database, through the patient
// writer: a busy database delays it, and only a real picture is stored.
void frmBack::storeDecoded(const QImage &image)
{
    // Empty bytes mean the image could not be encoded. fileDone(false) then re-enables Add and
    // Replace.
    const QByteArray bytes = library::encodeBackground(image, largestScreen());
    if (bytes.isEmpty()) {
        if (m_ctx.prompter)
            m_ctx.prompter->criticalBox(QStringLiteral("Error"),
                                        QStringLiteral("Unable to load the file.\r\nIt may not be a valid image"
                                                       "\r\nfile."));
        fileDone(false);
        return;
    }
    // Copied by value, so a selection made while the write waits does not change which record is
    // replaced.
    const bool replace = m_fileReplace;
    const qint64 target = m_fileTarget;
    auto added = std::make_shared<qint64>(0);
    m_writer->write(
        [this, bytes, replace, target, added](int wait) {
            // The wait given by the writer bounds how long each attempt waits on a busy database.
            // The refresh reopens the table before every attempt.
            store::BusyTimeoutScope quick(dbBACKGROUNDS.recordset(), wait);
            store::Status s = dbBACKGROUNDS.refresh();
            if (!store::ok(s))
                return s;
            return replace ? library::replaceBackground(dbBACKGROUNDS.recordset(), target, bytes)
                           : library::addBackground(dbBACKGROUNDS.recordset(), bytes, added.get());
        },
        [this, replace, target](store::Status s) {
            // Reopens the table if the write left it closed, before any fetch reads from it.
            if (!dbBACKGROUNDS.recordset().isOpen())
                dbBACKGROUNDS.refresh();
            if (replace) {
                // Only slots showing the replaced id are decoded again.
                for (int i = 0; i < ThumbStrip::Count; ++i) {
                    if (m_strip.idAt(i) == target)
                        fetch({i});
                }
            } else {
                // Recount so the new background can be reached, and show it.
                const int count = dbBACKGROUNDS.recordset().recordCount();
                // Guards sliderMoved while the maximum and value change. The strip is then filled
                // once, below.
                m_activating = true;
                hsbBack->setMaximum(ThumbStrip::sliderMaximumFor(count));
                // With more records than slots, the slider jumps to its end, for example 7 records
                // and 6 slots. Otherwise the strip starts at 0.
                if (count > ThumbStrip::Count)
                    hsbBack->setValue(hsbBack->maximum());
                m_lastSliderValue = hsbBack->value();
                m_activating = false;
                fetch(m_strip.fill(dbBACKGROUNDS.recordset(), count > ThumbStrip::Count ? hsbBack->value() : 0));
                showSelection();
            }
            fileDone(store::ok(s));
        });
}

void frmBack::fileDone(bool stored)
{
    // The editor drops its cached background bytes so the change reaches its preview.
    if (m_editor)
        m_editor->backgroundsChanged();
    for (QPushButton *b : {cmdAddBack, cmdReplaceBack})
        b->setEnabled(true);
    Q_EMIT fileStored(stored);
}

void frmBack::showSelection()
{
    for (int i = 0; i < ThumbStrip::Count; ++i)
        fxBack[i]->setBorderStyle(i == m_strip.selected() ? selectedBorder() : BorderStyle());
}

void frmBack::thumbDropped(int i)
{
    // If select() refuses slot i, neither the border nor the preview changes.
    if (!m_strip.select(i))
        return;
    showSelection();
    if (m_editor && m_editor->isVisible()) {
        // The try-out shows the stored picture at the preview's size, not
        // the small thumbnail stretched over it.
        auto &rs = dbBACKGROUNDS.recordset();
        // The full stored blob is read again so the preview is decoded at the preview's own size.
        if (store::ok(rs.findFirst(QStringLiteral("ID = %1").arg(m_strip.idAt(i)))) && !rs.noMatch())
            showInPreview(rs.blob(QStringLiteral("Background")));
    }
}

// A stored background, decoded at the preview's size, behind the Collection
// Editor's picture (nothing is stored).
void frmBack::showInPreview(const QByteArray &bytes)
{
    // Only the latest choice reaches the editor: a decode still pending is cancelled first.
    // Callers make sure m_editor is set.
    if (m_resetRequest)
        PictureLoader::shared().cancel(m_resetRequest);
    m_resetRequest = 0;
    if (bytes.isEmpty()) {
        // With no bytes, the editor's background is cleared at once, without a decode.
        m_editor->tryBackground(QImage());
        return;
    }
    m_resetRequest = PictureLoader::shared().requestBytes(bytes, m_editor->previewDeviceSize());
}

void frmBack::Apply()
{
    const auto id = m_strip.selectedId();
    // Needs a visible editor, a selected background and a current picture. The write itself goes
    // through the editor.
    if (!m_editor || !m_editor->isVisible() || !id || !m_editor->hasCurrentPicture())
        return;
    m_editor->applyBackground(*id);
}

void frmBack::Reset()
{
    if (!m_editor || !m_editor->isVisible())
        return;
    // Clears the selection so Apply has nothing to store until a new pick.
    m_strip.clearSelection();
    showSelection();
    auto &rs = dbBACKGROUNDS.recordset();
    const QVariant own = m_editor->hasCurrentPicture()
        ? m_editor->dbImages.recordset().field(QStringLiteral("Background"))
        : QVariant();
    // Searches for the picture's own background id, or 0 when it has none.
    rs.findFirst(QStringLiteral("ID=%1").arg(own.isNull() ? 0 : own.toLongLong()));
    // When the cursor ends outside the records, the first stored background is used. With no
    // backgrounds at all, the preview is cleared.
    if (rs.bof() || rs.eof())
        rs.moveFirst();
    showInPreview((rs.bof() || rs.eof()) ? QByteArray() : rs.blob(QStringLiteral("Background")));
}

QString frmBack::choosePath()
{
    // Modal: returns only when the chooser closes. An empty path means nothing was chosen, and
    // storeFile then stores nothing.
    frmSelect chooser(m_ctx, m_help, this);
    chooser.setTypeIndex(0);
    chooser.exec();
    return chooser.chosenPath();
}

void frmBack::AddBackground(const QString &path)
{
    storeFile(path.isEmpty() ? choosePath() : path, false);
}

void frmBack::ReplaceBackground(const QString &path)
{
    const auto id = m_strip.selectedId();
    // The chooser opens even with no selection. The message below only appears if a file was
    // actually picked.
    const QString file = path.isEmpty() ? choosePath() : path;
    if (!id) {
        // The chooser opens as for a chosen one; with no background picked
        // there is nothing to replace, and the window says so.
        if (!file.isEmpty() && m_ctx.prompter)
            m_ctx.prompter->infoBox(QStringLiteral("Backgrounds"),
                                    QStringLiteral("No background was replaced: first pick the one to replace "
                                                   "(click its picture, or Enter on it), then Replace."));
        return;
    }
    // The target is set before storeFile so storeDecoded can copy it.
    m_fileTarget = *id;
    storeFile(file, true);
}

// The file is decoded first; only a real picture is stored.
void frmBack::storeFile(const QString &path, bool replace)
{
    // An empty path stores nothing, and the editor still refreshes its backgrounds. A second file
    // while one is decoding is dropped without a message.
    if (path.isEmpty() || m_fileRequest) {
        if (m_editor && path.isEmpty())
            m_editor->backgroundsChanged();
        return;
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        if (m_ctx.prompter)
            m_ctx.prompter->criticalBox(QStringLiteral("Error"),
                                        QStringLiteral("The file selected does\r\nnot exist. Please try again."));
        // The buttons were never disabled at this point, so fileStored is emitted directly instead
        // of through fileDone.
        Q_EMIT fileStored(false);
        return;
    }
    const QString problem = library::pictureFileProblem(path);
    if (!problem.isEmpty()) {
        if (m_ctx.prompter)
            m_ctx.prompter->criticalBox(QStringLiteral("Error"), library::pictureFileMessage(path, problem));
        Q_EMIT fileStored(false);
        return;
    }
    m_fileReplace = replace;
    // Disabled until fileDone, one file at a time.
    for (QPushButton *b : {cmdAddBack, cmdReplaceBack})
        b->setEnabled(false);
    // Decoded at the largest screen size, the same size encodeBackground receives.
    m_fileRequest = PictureLoader::shared().request(path, largestScreen());
}

QSize frmBack::largestScreen() const
{
    // Default, used only when neither source reports a screen.
    QSize largest(1920, 1080);
    const QList<QRect> screens = m_ctx.display ? m_ctx.display->screenGeometries() : QList<QRect>{};
    if (!screens.isEmpty()) {
        // QSize() is -1×-1, so the result is the per-dimension maximum of the reported screens:
        // 1600×1200 and 1920×1080 give 1920×1200.
        largest = QSize();
        for (const QRect &r : screens)
            largest = largest.expandedTo(r.size());
    } else {
        // Without the display's list, Qt's screens at device pixels are used, and the result is
        // never smaller than the 1920×1080 start.
        for (const QScreen *s : QGuiApplication::screens())
            largest = largest.expandedTo(s->size() * s->devicePixelRatio());
    }
    return largest;
}
