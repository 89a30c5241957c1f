// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmEdit.h"

#include "CollectionRules.h"
#include "ImageEdits.h"
#include "PreviewStage.h"
#include "WindowHelp.h"
#include "frmBack.h"
#include "frmMarquee.h"
#include "frmSelect.h"

#include "app/AppContext.h"
#include "app/EditorKeys.h"
#include "app/StoreWriter.h"
#include "app/WindowPlacement.h"
#include "kit/FxImage.h"
#include "kit/FxLabel.h"
#include "kit/WindowLook.h"
#include "kit/PictureLoader.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "kit/EffectTable.h"
#include "slide/FrameStyles.h"
#include "slide/SlideChange.h"
#include "slide/SlideLogic.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Previews started by slider moves are at least this far apart.
constexpr qint64 kMinStartGapMs = 40;
// 4605 × 3345 twips.
constexpr QSize kPreviewSize(307, 223);

// The editor's only two message texts of its own: a file that cannot be
// stored, and a path that does not fit the database's field.
void refuseFile(AppContext &ctx, const QString &path, const QString &problem)
{
    if (ctx.prompter)
        ctx.prompter->criticalBox(QStringLiteral("Error"), library::pictureFileMessage(path, problem));
}

// The double click on the caption line opens the marquee editor, and so do
// Enter, Space and F2 while the line holds the keyboard.
class DoubleClickFilter final : public QObject
{
public:
    DoubleClickFilter(QObject *parent, std::function<void()> run)
        : QObject(parent)
        , m_run(std::move(run))
    { }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick)
            m_run();
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_F2) {
                m_run();
                return true;
            }
        }
        return false;
    }

private:
    std::function<void()> m_run;
};
} // namespace

frmEdit::frmEdit(AppContext &context, config::HelpContext &help, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::Tool)
    , m_ctx(context)
    , m_help(help)
{
    setObjectName(QStringLiteral("frmEdit"));
    setWindowTitle(tr("Collection Editor"));
    look::applyWindowLook(this, look::EditorFont);

    openData();
    buildControls();
    layOut();
    buildPreview();
    connectSignals();
    installHelp();
    m_writer = new config::PatientWriter(*this, context.prompter, context.databaseName);
    // Tab goes through the window as it reads: the collection, the slider
    // and caption of the preview, the two lists, the buttons.
    QWidget *order[] = {dbcCollections, vsbEditor,       fxMarquee,      cbEffects, cbFrameStyle,
                        cmdAddImage,    cmdReplaceImage, cmdBackgrounds, cmdHelp,   cmdExit};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    config::installEditorKeys(this, [this] { closeEditor(); });
    updateButtons();
}

void frmEdit::openData()
{
    for (store::DataSource *db : {&dbImages, &dbBackgrounds, &dbCollections})
        db->setDatabaseName(m_ctx.databaseName);
    dbImages.setRecordSource(QStringLiteral("Images"));
    dbBackgrounds.setRecordSource(QStringLiteral("Backgrounds"));
    dbCollections.setRecordSource(QStringLiteral("Collections"));
}

void frmEdit::buildControls()
{
    dbcCollections = new QComboBox(this);
    dbcCollections->setObjectName(QStringLiteral("dbcCollections"));
    m_collections = new store::BoundListModel(&dbCollections, this);
    dbcCollections->setModel(m_collections);
    vsbEditor = new config::FocusScrollBar(Qt::Vertical, this);
    vsbEditor->setObjectName(QStringLiteral("vsbEditor"));
    vsbEditor->setRange(0, 1);
    vsbEditor->setPageStep(1);
    fxBack = new FxImage(this);
    fxBack->setObjectName(QStringLiteral("fxBack"));
    fxBack->setFixedSize(kPreviewSize);
    fxPic = new FxImage(fxBack);
    fxPic->setObjectName(QStringLiteral("fxPic"));
    fxPic->hide();
    fxMarquee = new FxLabel(tr("Marquee"), this);
    fxMarquee->setObjectName(QStringLiteral("fxMarquee"));
    fxMarquee->setAlignment(Qt::AlignCenter);
    fxMarquee->setMinimumHeight(22);
    fxMarquee->setFocusPolicy(Qt::StrongFocus);
    lblPicture = new FxLabel(this);
    lblPicture->setObjectName(QStringLiteral("lblPicture"));
    lblPicture->setAlignment(Qt::AlignCenter);
    for (FxImage *fx : {fxBack, fxPic}) {
        fx->setRandomSource(m_ctx.random);
        if (m_ctx.clock)
            fx->setClock(m_ctx.clock);
    }
    cbEffects = new QComboBox(this);
    cbEffects->setObjectName(QStringLiteral("cbEffects"));
    cbEffects->addItems(effectNames());
    cbFrameStyle = new QComboBox(this);
    cbFrameStyle->setObjectName(QStringLiteral("cbFrameStyle"));
    cbFrameStyle->addItems(frameStyleNames());
    FXLabel3 = new FxLabel(tr("Special FX"), this);
    FXLabel3->setObjectName(QStringLiteral("FXLabel3"));
    FXLabel3->setBuddy(cbEffects);
    FXLabel1 = new FxLabel(tr("Frame Style"), this);
    FXLabel1->setObjectName(QStringLiteral("FXLabel1"));
    FXLabel1->setBuddy(cbFrameStyle);
    cmdAddImage = new QPushButton(tr("Add Image"), this);
    cmdAddImage->setObjectName(QStringLiteral("cmdAddImage"));
    cmdReplaceImage = new QPushButton(tr("Replace Image"), this);
    cmdReplaceImage->setObjectName(QStringLiteral("cmdReplaceImage"));
    cmdBackgrounds = new QPushButton(tr("Backgrounds"), this);
    cmdBackgrounds->setObjectName(QStringLiteral("cmdBackgrounds"));
    cmdHelp = new QPushButton(tr("&Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdExit = new QPushButton(tr("&Close"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
}

void frmEdit::layOut()
{
    auto *preview = new QGridLayout;
    preview->addWidget(dbcCollections, 0, 0, 1, 2);
    preview->addWidget(fxBack, 1, 0);
    preview->addWidget(vsbEditor, 1, 1);
    preview->addWidget(fxMarquee, 2, 0, 1, 2);
    preview->addWidget(lblPicture, 3, 0, 1, 2);
    auto *side = new QVBoxLayout;
    side->addWidget(FXLabel3);
    side->addWidget(cbEffects);
    side->addWidget(FXLabel1);
    side->addWidget(cbFrameStyle);
    side->addSpacing(8);
    for (QPushButton *b : {cmdAddImage, cmdReplaceImage, cmdBackgrounds, cmdHelp, cmdExit})
        side->addWidget(b);
    side->addStretch();
    auto *all = new QHBoxLayout(this);
    all->addLayout(preview);
    all->addLayout(side);
    all->setSizeConstraint(QLayout::SetFixedSize);
}

// The preview runs the show's own slide steps on this window's controls.
void frmEdit::buildPreview()
{
    m_pictures = new library::LoaderPictures(this);
    m_stage = new library::PreviewStage(*fxBack, *fxPic, *fxMarquee, *this, m_ctx.settings.EffectFactor, this);
    m_change = new slide::SlideChange(*m_stage, *m_pictures, this);
    connect(m_change, &slide::SlideChange::finished, this, &frmEdit::previewFinished);
    // Slider moves that arrive in one burst start one preview, for the last.
    m_startTimer = new QTimer(this);
    m_startTimer->setSingleShot(true);
    m_startTimer->setInterval(0);
    connect(m_startTimer, &QTimer::timeout, this, &frmEdit::flushWaitingPreview);
}

void frmEdit::connectSignals()
{
    connect(dbcCollections, &QComboBox::activated, this, [this] { collectionChosen(true); });
    connect(m_collections, &store::BoundListModel::boundValueChanged, this, [this] {
        if (dbcCollections->currentIndex() != m_collections->currentRow())
            dbcCollections->setCurrentIndex(m_collections->currentRow());
        collectionChosen(false);
    });
    connect(dbcCollections, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (!m_reloading && row != m_collections->currentRow())
            m_collections->setCurrentRow(row);
    });
    connect(vsbEditor, &QScrollBar::valueChanged, this, &frmEdit::sliderChanged);
    connect(cbEffects, &QComboBox::activated, this, [this](int index) { listChosen(QStringLiteral("Effect"), index); });
    connect(cbFrameStyle, &QComboBox::activated, this,
            [this](int index) { listChosen(QStringLiteral("FrameNum"), index); });
    connect(cmdAddImage, &QPushButton::clicked, this, &frmEdit::AddImage);
    connect(cmdReplaceImage, &QPushButton::clicked, this, &frmEdit::ReplaceImage);
    connect(cmdBackgrounds, &QPushButton::clicked, this,
            [this] { library::showOrFront(m_help, config::WindowId::Back, m_back); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { library::showWindowTopic(m_help, WindowTopic); });
    connect(cmdExit, &QPushButton::clicked, this, &frmEdit::closeEditor);
    fxMarquee->installEventFilter(new DoubleClickFilter(this, [this] { EditMarquee(); }));
}

// Popup menu, right-click topics and F1.
void frmEdit::installHelp()
{
    const QHash<QWidget *, qint32> topics{
        {fxBack, 1027},         {fxPic, 1027},    {fxMarquee, 1028}, {lblPicture, 1028},  {FXLabel1, 1030},
        {cbFrameStyle, 1030},   {FXLabel3, 1031}, {cbEffects, 1031}, {cmdAddImage, 1032}, {cmdReplaceImage, 1033},
        {cmdBackgrounds, 1034}, {cmdHelp, 1035},  {cmdExit, 1036},   {vsbEditor, 1037}};
    library::installWindowMenu(config::MenuKind::Edit, this, m_help, config::WindowId::Edit, WindowTopic, 1026, topics,
                               {config::MenuEntry::command(
                                    tr("Edit Marquee"), [this] { EditMarquee(); }, QStringLiteral("mnuEditMarquee")),
                                config::MenuEntry::separator(), config::MenuEntry::windowsSlot(),
                                config::MenuEntry::separator(), config::MenuEntry::helpSlot(),
                                config::MenuEntry::command(
                                    tr("Test"), [this] { library::runDialogTest(m_help); }, QStringLiteral("mnuTest")),
                                config::MenuEntry::command(
                                    tr("Close"), [this] { closeEditor(); }, QStringLiteral("mnuExit"))},
                               [this] { library::whatsThisByContext(m_help); });
    config::installF1(this, [this] { cmdHelp->click(); });
}

frmEdit::~frmEdit()
{
    m_change->cancel();
    delete m_back; // the browser is a window of its own, loaded with this one
    if (m_placed)
        UnloadPlacement(this, objectName());
}

void frmEdit::closeEvent(QCloseEvent *event)
{
    if (m_placed)
        UnloadPlacement(this, objectName());
    QWidget::closeEvent(event);
}

QSize frmEdit::previewDeviceSize() const
{
    return fxBack->size() * devicePixelRatioF();
}

void frmEdit::showEvent(QShowEvent *event)
{
    if (!m_placed) {
        m_placed = true;
        LoadPlacement(this, objectName(), m_ctx.workingPath);
    }
    QWidget::showEvent(event);
    m_refresh.shown();
}

void frmEdit::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    m_refresh.changed(this, event);
}

int frmEdit::pictureCount() const
{
    return dbImages.recordset().isOpen() ? dbImages.recordset().recordCount() : 0;
}

bool frmEdit::hasCurrentPicture() const
{
    const auto &rs = dbImages.recordset();
    return rs.isOpen() && !rs.bof() && !rs.eof();
}

bool frmEdit::previewRunning() const
{
    return m_queue.running();
}

void frmEdit::activate()
{
    update();
    if (SkipNextActivate) {
        SkipNextActivate = false;
        return;
    }
    if (m_queue.running() || m_writer->waiting())
        return; // the preview in progress shows the current state already
    const QString chosen = collectionValue();
    dbImages.refresh();
    dbBackgrounds.refresh();
    m_backBytes = {};
    dbCollections.refresh();
    m_reloading = true;
    m_collections->reload();
    dbcCollections->setCurrentIndex(m_collections->currentRow());
    m_reloading = false;
    const QString main = m_mainSelection ? m_mainSelection() : QString();
    if (!main.isEmpty() && !TookMainSelection) {
        TookMainSelection = true;
        m_collections->setBoundValue(main);
        return;
    }
    if (!chosen.isEmpty()) {
        m_collections->setBoundValue(chosen);
        return;
    }
    m_sliderBusy = true;
    vsbEditor->setMaximum(library::sliderMaximumFor(pictureCount()));
    m_sliderBusy = false;
    setPosition(vsbEditor->value());
}

void frmEdit::chooseCollection(const QString &boundValue)
{
    m_collections->setBoundValue(boundValue);
}

void frmEdit::collectionChosen(bool)
{
    const QString value = collectionValue();
    if (value.isEmpty())
        return;
    const auto sql = store::SqlText(QStringLiteral("SELECT * from Images WHERE [Collection]=")).number(value).text();
    if (!sql)
        return;
    stopPreviews();
    dbImages.setRecordSource(*sql);
    dbImages.refresh();
    const int count = pictureCount();
    m_sliderBusy = true;
    vsbEditor->setMaximum(library::sliderMaximumFor(count));
    // The position carries over to the new collection where it names a
    // picture there; otherwise the first picture shows (a position left
    // past the end would show nothing at all).
    if (count == 0)
        vsbEditor->setValue(1);
    else if (vsbEditor->value() >= count)
        vsbEditor->setValue(0);
    m_lastSliderValue = vsbEditor->value();
    m_sliderBusy = false;
    updateButtons();
    setPosition(vsbEditor->value());
}

void frmEdit::updateButtons()
{
    const QString value = collectionValue();
    cmdAddImage->setEnabled(library::canAddImage(value, pictureCount()));
    cmdReplaceImage->setEnabled(store::IsPrivateCollection(value));
}

void frmEdit::sliderChanged(int value)
{
    if (m_sliderBusy || value == m_lastSliderValue)
        return;
    m_lastSliderValue = value;
    setPosition(value);
}

void frmEdit::setPosition(int position)
{
    if (m_queue.request(position)) {
        startPreview(position);
        return;
    }
    // A preview runs: this position waits and is shown next; the running one
    // is cut short soon after, at most once a frame, so a sweep of the slider
    // starts a few previews and ends on the last position.
    if (!m_startTimer->isActive())
        m_startTimer->start(int(std::clamp<qint64>(kMinStartGapMs - m_sinceStart.elapsed(), 0, kMinStartGapMs)));
}

// The running preview is cancelled; the waiting position follows at once.
void frmEdit::flushWaitingPreview()
{
    m_startTimer->stop();
    if (!m_queue.running() || !m_queue.waiting())
        return;
    m_change->cancel();
    if (const auto next = m_queue.finished())
        startPreview(*next);
}

void frmEdit::PreviewSlide()
{
    const int position = std::max(0, dbImages.recordset().absolutePosition());
    setPosition(hasCurrentPicture() ? position : vsbEditor->value());
}

// Moves to the picture at `position` and presents it. The record moves only
// here, so the preview on screen and the record the lists write to are
// always the same picture.
void frmEdit::startPreview(int position)
{
    SkipNextActivate = true;
    auto &rs = dbImages.recordset();
    store::Status s = rs.moveFirst();
    if (s == store::Status::ActionCancelled) {
        dbImages.refresh();
        rs.moveFirst();
    }
    const bool empty = rs.recordCount() == 0;
    if (!empty) {
        rs.move(position);
        if (rs.eof()) {
            // Past the last picture: nothing new to show, and the record
            // goes back to the picture that is on screen.
            rs.moveFirst();
            rs.move(m_shownPosition);
            m_queue.finished();
            if (const auto next = m_queue.current())
                startPreview(*next);
            showBusy();
            return;
        }
    }
    m_shownPosition = empty ? 0 : position;
    m_sinceStart.start();
    // Apply in the settings dialog may have changed the pace since the last preview.
    m_stage->setEffectFactor(m_ctx.settings.EffectFactor);

    if (m_ctx.colourCount > 0 && m_ctx.colourCount <= 256)
        m_stage->stackBackground(m_ctx.settings.Flashing);

    slide::Slide s2;
    s2.backEffect = m_ctx.settings.BackSequence == 1 && m_ctx.random
        ? int(std::nearbyint(m_ctx.random->uniform() * 112.0 + 1.0))
        : int(m_ctx.settings.BackEffect);
    m_settingLists = true;
    if (empty) {
        cbEffects->setCurrentIndex(0);
        cbFrameStyle->setCurrentIndex(0);
        s2.pictureEffect = 0;
        s2.frameNum = 0;
    } else {
        const QVariant effect = rs.field(QStringLiteral("Effect"));
        const QVariant frame = rs.field(QStringLiteral("FrameNum"));
        cbEffects->setCurrentIndex(std::clamp(int(effect.toLongLong()), 0, cbEffects->count() - 1));
        cbFrameStyle->setCurrentIndex(std::clamp(frameNumber(frame), 0, cbFrameStyle->count() - 1));
        s2.pictureEffect = effect.isNull() ? 0 : int(effect.toLongLong());
        s2.frameNum = frame.isNull() ? QVariant(0) : frame;
    }
    m_settingLists = false;

    // The background behind the picture; none (or one that matches no row)
    // is black.
    const QVariant backgroundId = empty ? QVariant() : rs.field(QStringLiteral("Background"));
    auto &backs = dbBackgrounds.recordset();
    if (!backs.isOpen()) {
        dbBackgrounds.refresh();
        m_backBytes = {};
    }
    const qint64 wantedBack = backgroundId.isNull() ? 0 : backgroundId.toLongLong();
    if (store::ok(backs.findFirst(QStringLiteral("ID =%1").arg(wantedBack))) && !backs.noMatch()) {
        // The pictures of a collection mostly share a background: its bytes
        // are read once, not at every step of the slider.
        if (m_backBytes.first != wantedBack || m_backBytes.second.isEmpty())
            m_backBytes = {wantedBack, backs.blob(QStringLiteral("Background"))};
        s2.background = m_backBytes.second;
    }
    if (!empty) {
        const QString file = rs.field(QStringLiteral("FileName")).toString();
        if (file.isEmpty())
            s2.pictureBytes = rs.blob(QStringLiteral("Image"));
        else
            s2.pictureFile = file;
        s2.caption = slide::captionText(rs.field(QStringLiteral("Title")), rs.field(QStringLiteral("Artist")),
                                        rs.field(QStringLiteral("Model")));
    }
    // The window names the picture coming in, and its caption, from the
    // moment the preview starts: what it names is the record that Replace,
    // Edit Marquee and the lists act on.
    const QString shown = empty    ? QString()
        : s2.pictureFile.isEmpty() ? tr("stored picture")
                                   : QFileInfo(s2.pictureFile).fileName();
    lblPicture->setText(empty ? tr("No pictures")
                              : tr("%1 of %2").arg(position + 1).arg(rs.recordCount()) + QStringLiteral("   ") + shown);
    lblPicture->setToolTip(s2.pictureFile);
    fxMarquee->setText(s2.caption);
    Q_EMIT previewStarted(position);

    // The picture decodes while the background comes in.
    if (!s2.pictureFile.isEmpty())
        m_pictures->prefetchFile(s2.pictureFile, previewDeviceSize());
    else if (!s2.pictureBytes.isEmpty())
        m_pictures->prefetchBytes(s2.pictureBytes, previewDeviceSize());
    m_change->start(s2);
    showBusy();
}

void frmEdit::previewFinished()
{
    const int shown = m_queue.current().value_or(-1);
    Q_EMIT previewShown(shown);
    if (const auto next = m_queue.finished())
        startPreview(*next);
    showBusy();
}

void frmEdit::stopPreviews()
{
    m_change->cancel();
    m_queue = library::PreviewQueue();
    showBusy();
}

// The busy pointer while a preview is on its way, as the show's own
// hourglass during a slide change.
void frmEdit::showBusy()
{
    config::setBusy(this, m_queue.running(), m_pointerBusy);
}

void frmEdit::listChosen(const QString &field, int position)
{
    if (m_settingLists || !hasCurrentPicture())
        return;
    const QVariant value = dbImages.recordset().field(field);
    if (value.isNull() || value.toLongLong() == position)
        return; // nothing to write: the preview stays as it is
    writePicture(currentImageId(), [field, position](store::RecordSet &rs) {
        store::Status s = store::Status::Ok;
        library::writeListChoice(rs, field, position, &s);
        return s;
    });
}

qint64 frmEdit::currentImageId() const
{
    return hasCurrentPicture() ? dbImages.recordset().field(QStringLiteral("ID")).toLongLong() : 0;
}

void frmEdit::setWritePatience(int ms)
{
    m_writer->setPatience(ms);
}

bool frmEdit::writeWaiting() const
{
    return m_writer->waiting();
}

void frmEdit::writePicture(qint64 id, std::function<store::Status(store::RecordSet &)> change,
                           std::function<void(store::Status)> after)
{
    stopPreviews();
    m_writer->write(
        [this, id, change](int wait) {
            store::BusyTimeoutScope quick(dbImages.recordset(), wait);
            // Opened again each time: a database moved back in place is found.
            store::Status s = dbImages.refresh();
            if (store::ok(s))
                s = library::moveToImage(dbImages.recordset(), id);
            if (store::ok(s))
                s = change(dbImages.recordset());
            return s;
        },
        [this, id, after](store::Status s) {
            if (!dbImages.recordset().isOpen())
                dbImages.refresh();
            if (after)
                after(s);
            showImage(id);
        });
}

void frmEdit::showImage(qint64 id)
{
    auto &rs = dbImages.recordset();
    int position = vsbEditor->value();
    if (rs.isOpen() && store::ok(rs.findFirst(QStringLiteral("ID = %1").arg(id))) && !rs.noMatch())
        position = rs.absolutePosition();
    m_sliderBusy = true;
    vsbEditor->setMaximum(library::sliderMaximumFor(pictureCount()));
    vsbEditor->setValue(position);
    m_lastSliderValue = vsbEditor->value();
    m_sliderBusy = false;
    updateButtons();
    setPosition(position);
}

// After a modal window the keyboard comes back here, also where no window
// manager hands it back.
void frmEdit::backFromModal()
{
    update();
    if (isVisible()) {
        SkipNextActivate = true;
        activateWindow();
    }
}

library::Captions frmEdit::askCaptions(const library::Captions &initial, bool *accepted)
{
    SkipNextActivate = true;
    const frmMarquee::Answer answer = marqueeEditor()->ask(initial);
    backFromModal();
    if (accepted)
        *accepted = answer.accepted;
    return answer.texts;
}

void frmEdit::closeEditor()
{
    // The browser tries and applies backgrounds on this editor's picture:
    // it closes with it, so the settings dialog can come back.
    if (m_back && m_back->isVisible())
        m_back->hide();
    hide();
    library::editorClosed(m_help);
}

frmSelect *frmEdit::chooser()
{
    if (!m_select) {
        m_select = new frmSelect(m_ctx, m_help, this);
        library::registerOther(m_help, m_select);
    }
    return m_select;
}

frmMarquee *frmEdit::marqueeEditor()
{
    if (!m_marquee) {
        m_marquee = new frmMarquee(m_ctx, m_help, this);
        library::registerOther(m_help, m_marquee);
    }
    return m_marquee;
}

namespace {
// A chosen file is stored only when it is a plain readable file the picture
// loader can decode, and its path fits the field.
bool acceptableFile(AppContext &ctx, const QString &path)
{
    const QString problem = library::pictureFileProblem(path);
    if (!problem.isEmpty()) {
        refuseFile(ctx, path, problem);
        return false;
    }
    if (path.size() > store::ImageFileNameLength) {
        refuseFile(ctx, path,
                   QStringLiteral("Its path is longer than the %1 characters the collection can hold.")
                       .arg(store::ImageFileNameLength));
        return false;
    }
    if (PictureLoader::shared().loadBlocking(path, QSize(64, 64)).isNull()) {
        refuseFile(ctx, path, QStringLiteral("It is not a picture that Orvane can show."));
        return false;
    }
    return true;
}
} // namespace

// The chooser, then the checks every stored file passes; empty when the
// user cancelled or the file was refused (with its message).
QString frmEdit::chooseAcceptableFile()
{
    SkipNextActivate = true;
    frmSelect *select = chooser();
    select->exec();
    backFromModal();
    const QString path = select->chosenPath();
    if (path.isEmpty() || !acceptableFile(m_ctx, path))
        return {};
    return path;
}

void frmEdit::AddImage()
{
    const QString collection = collectionValue();
    if (!library::canAddImage(collection, pictureCount()) || m_writer->waiting())
        return;
    const QString path = chooseAcceptableFile();
    if (path.isEmpty())
        return;

    // A new picture starts with empty caption boxes (the marquee editor
    // would otherwise offer the last picture's texts, and a caption typed
    // for one photo would be stored with the next), unless an Add that
    // stored nothing left texts to offer again.
    const library::Captions initial = m_unsaved && m_unsaved->imageId == 0 ? m_unsaved->captions : library::Captions{};
    const library::Captions captions = askCaptions(initial);
    const qint64 shownBefore = currentImageId();

    stopPreviews();
    auto added = std::make_shared<qint64>(0);
    m_writer->write(
        [this, collection, path, captions, added](int wait) {
            store::BusyTimeoutScope quick(dbImages.recordset(), wait);
            store::Status s = dbImages.refresh();
            if (!store::ok(s))
                return s;
            SeededRandomSource fallback(1);
            return library::addImage(dbImages.recordset(), collection, library::sliderMaximumFor(pictureCount()), path,
                                     captions, m_ctx.random ? *m_ctx.random : fallback, added.get());
        },
        [this, captions, added, shownBefore](store::Status s) {
            if (store::ok(s))
                m_unsaved.reset();
            else
                m_unsaved = Unsaved{0, captions};
            dbImages.refresh();
            showImage(store::ok(s) ? *added : shownBefore);
        });
}

void frmEdit::ReplaceImage()
{
    const QString collection = collectionValue();
    // A step waiting to be previewed goes first: Replace acts on the picture
    // that the window names, the one at the slider's position.
    flushWaitingPreview();
    if (!library::canReplaceImage(collection, hasCurrentPicture()) || m_writer->waiting())
        return;
    const qint64 id = currentImageId();
    const library::Captions own
        = m_unsaved && m_unsaved->imageId == id ? m_unsaved->captions : library::captionsOf(dbImages.recordset());
    const QString path = chooseAcceptableFile();
    if (path.isEmpty())
        return;
    const library::Captions captions = askCaptions(own);
    writePicture(
        id,
        [collection, path, captions](store::RecordSet &rs) {
            return library::replaceImage(rs, collection, path, captions);
        },
        [this, id, captions](store::Status s) {
            if (store::ok(s))
                m_unsaved.reset();
            else
                m_unsaved = Unsaved{id, captions};
        });
}

void frmEdit::EditMarquee()
{
    const QString collection = collectionValue();
    if (!store::IsPrivateCollection(collection) || !hasCurrentPicture() || m_writer->waiting())
        return;
    const qint64 id = currentImageId();
    const library::Captions own
        = m_unsaved && m_unsaved->imageId == id ? m_unsaved->captions : library::captionsOf(dbImages.recordset());
    bool accepted = false;
    const library::Captions captions = askCaptions(own, &accepted);
    if (!accepted)
        return;
    writePicture(
        id, [collection, captions](store::RecordSet &rs) { return library::writeCaptions(rs, collection, captions); },
        [this, id, captions](store::Status s) {
            if (store::ok(s))
                m_unsaved.reset();
            else
                m_unsaved = Unsaved{id, captions};
        });
}

void frmEdit::applyBackground(qint64 backgroundId)
{
    if (!hasCurrentPicture())
        return;
    writePicture(
        currentImageId(), [backgroundId](store::RecordSet &rs) { return library::applyBackground(rs, backgroundId); },
        [this, backgroundId](store::Status s) {
            if (store::ok(s))
                backgroundApplied(backgroundId);
        });
}

void frmEdit::tryBackground(const QImage &picture)
{
    m_stage->showBackground(picture);
}

void frmEdit::backgroundsChanged()
{
    dbBackgrounds.refresh();
    m_backBytes = {};
}

void frmEdit::backgroundApplied(qint64 id)
{
    dbBackgrounds.refresh();
    m_backBytes = {};
    dbBackgrounds.recordset().findFirst(QStringLiteral("ID =%1").arg(id));
}

QWidget *createCollectionEditor(AppContext &context, config::HelpContext &help)
{
    auto *edit = new frmEdit(context, help);
    auto *back = new frmBack(context, help, edit);
    edit->setBackgroundBrowser(back);
    edit->setMainSelection([&help] {
        QWidget *dialog = library::registeredWindow(help, config::WindowId::Main);
        auto *list = dialog ? dialog->findChild<QAbstractItemView *>(QStringLiteral("dblCollections")) : nullptr;
        auto *model = list ? qobject_cast<store::BoundListModel *>(list->model()) : nullptr;
        return model ? model->boundValue() : QString();
    });
    library::registerWindow(help, config::WindowId::Edit, edit);
    library::registerWindow(help, config::WindowId::Back, back);
    return edit;
}
