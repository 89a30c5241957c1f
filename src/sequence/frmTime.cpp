// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmTime.h"

#include "app/AppContext.h"
#include "app/ConfigWindows.h"
#include "app/EditorKeys.h"
#include "app/StoreWriter.h"
#include "app/WindowPlacement.h"
#include "kit/FxImage.h"
#include "kit/FxLabel.h"
#include "kit/PictureLoader.h"
#include "store/BoundListModel.h"
#include "kit/WindowLook.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace sequence {

void CollectionList::dragEnterEvent(QDragEnterEvent *event)
{
    if (FxImage::dragSource(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CollectionList::dragMoveEvent(QDragMoveEvent *event)
{
    if (FxImage::dragSource(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CollectionList::dropEvent(QDropEvent *event)
{
    const auto source = FxImage::dragSource(event->mimeData());
    if (!source) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    Q_EMIT pictureDropped(source->name, source->index);
}

} // namespace sequence

namespace {

constexpr int kTimelineTopic = 1075;
const QSize kSlotSize(96, 72);

FxImage *makeSlot(const QString &name, int index, QWidget *parent)
{
    auto *slot = new FxImage(parent);
    slot->setObjectName(name);
    slot->setIndex(index);
    slot->setDragMode(true);
    slot->setFixedSize(kSlotSize);
    slot->setFocusPolicy(Qt::StrongFocus);
    // A sunken frame, so an empty slot still reads as a place to drop on.
    BorderStyle border;
    border.outerStyle = 2;
    border.outerWidth = 2;
    border.outerColor1 = 0xFFFFFF;
    border.outerColor2 = 0x808080;
    slot->setBorderStyle(border);
    return slot;
}

QPushButton *makeButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

frmTime::frmTime(AppContext &context, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_context(context)
    , m_timeline(*this)
{
    setObjectName(QStringLiteral("frmTime"));
    // A tool window (kept out of the taskbar) does not count as open for
    // Qt's quit-on-last-window rule: with the dialog minimised, closing a
    // message box over this editor would end the program.
    setAttribute(Qt::WA_QuitOnClose, true);
    setWindowTitle(tr("Timeline Editor"));
    look::applyWindowLook(this, look::EditorFont | look::BlackText);

    buildControls();
    layOut();
    connectSignals();
    m_writer = new config::PatientWriter(*this, context.prompter, context.databaseName);
    m_timeline.setWriter(m_writer);
    setUpKeyboard();
}

void frmTime::buildControls()
{
    const QString headings[] = {tr("Timeline"), tr("Collections"), tr("Available Images")};
    for (int i = 0; i < 3; ++i) {
        m_lblMisc[i] = new FxLabel(headings[i], this);
        m_lblMisc[i]->setObjectName(QStringLiteral("lblMisc(%1)").arg(i));
    }
    m_cmdHelp = makeButton(tr("&Help"), QStringLiteral("cmdHelp"), this);
    m_cmdExit = makeButton(tr("&Close"), QStringLiteral("cmdExit"), this);
    m_cmdAdd = makeButton(tr("Add All"), QStringLiteral("cmdAdd"), this);
    m_cmdRemove = makeButton(tr("Remove All"), QStringLiteral("cmdRemove"), this);
    for (int n = 0; n < 6; ++n)
        m_fxPic[size_t(n)] = makeSlot(QStringLiteral("fxPic"), n, this);
    for (int n = 0; n < 3; ++n)
        m_fxAvail[size_t(n)] = makeSlot(QStringLiteral("fxAvail"), n, this);
    for (int r = 0; r < 2; ++r) {
        m_hsb[size_t(r)] = new config::FocusScrollBar(Qt::Horizontal, this);
        m_hsb[size_t(r)]->setObjectName(QStringLiteral("hsbTimeline(%1)").arg(r));
        m_hsb[size_t(r)]->setRange(0, 1);
        m_hsb[size_t(r)]->setPageStep(1);
    }
    m_collections = new sequence::CollectionList(this);
    m_collections->setObjectName(QStringLiteral("dblCollections"));
    m_collections->setAcceptDrops(true);
    m_collections->setDropIndicatorShown(false);
    m_collectionModel = new store::BoundListModel(&m_timeline.collections(), this);
    m_collections->setModel(m_collectionModel);
    m_collections->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_collections->setFixedHeight(112);
}

void frmTime::layOut()
{
    // Layout: the timeline across the top, the collections below left, the
    // available pictures below right.
    auto *top = new QHBoxLayout;
    top->addWidget(m_lblMisc[0], 1);
    top->addWidget(m_cmdHelp);
    top->addWidget(m_cmdExit);
    auto *strip = new QHBoxLayout;
    strip->setSpacing(8);
    for (FxImage *s : m_fxPic)
        strip->addWidget(s);
    auto *left = new QVBoxLayout;
    left->addWidget(m_lblMisc[1]);
    left->addWidget(m_collections);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdAdd);
    buttons->addWidget(m_cmdRemove);
    left->addLayout(buttons);
    auto *right = new QVBoxLayout;
    right->addWidget(m_lblMisc[2]);
    auto *avail = new QHBoxLayout;
    avail->setSpacing(8);
    for (FxImage *s : m_fxAvail)
        avail->addWidget(s);
    right->addLayout(avail);
    right->addWidget(m_hsb[1]);
    right->addStretch(1);
    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(16);
    bottom->addLayout(left, 1);
    bottom->addLayout(right);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 10, 12, 12);
    outer->addLayout(top);
    outer->addLayout(strip);
    outer->addWidget(m_hsb[0]);
    outer->addSpacing(8);
    outer->addLayout(bottom);
    setFixedSize(sizeHint());
}

void frmTime::connectSignals()
{
    for (int r = 0; r < 2; ++r)
        connect(m_hsb[size_t(r)], &QScrollBar::valueChanged, this, [this, r] { m_timeline.sliderChanged(r); });
    for (int n = 0; n < 6; ++n) {
        FxImage *target = m_fxPic[size_t(n)];
        connect(target, &FxImage::dropped, this, [this, n, target](const QString &name, int index, QPoint pos) {
            m_timeline.dropOnTimeline(n, name, index, pos.x(), target->width());
        });
    }
    for (FxImage *target : m_fxAvail)
        connect(target, &FxImage::dropped, this,
                [this](const QString &name, int index, QPoint) { m_timeline.dropOnAvailable(name, index); });
    connect(m_collections, &sequence::CollectionList::pictureDropped, this,
            [this](const QString &name, int index) { m_timeline.dropOnCollections(name, index); });
    connect(m_collections, &QListView::clicked, this, &frmTime::collectionClicked);
    // The row the arrow keys highlight is the chosen one, as a click makes
    // it: Add All and Remove All act on the collection the user sees chosen.
    connect(m_collections->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &index) {
                if (index.isValid() && index.row() != m_collectionModel->currentRow())
                    collectionClicked(index);
            });
    connect(m_cmdAdd, &QPushButton::clicked, this, &frmTime::addAll);
    connect(m_cmdRemove, &QPushButton::clicked, this, &frmTime::removeAll);
    connect(m_cmdExit, &QPushButton::clicked, this, &frmTime::closeEditor);
    connect(m_cmdHelp, &QPushButton::clicked, this, [this] {
        if (m_help && m_help->help)
            m_help->help->help(config::HelpWindow::Main, config::ShowTopic, kTimelineTopic);
    });
    connect(&PictureLoader::shared(), &PictureLoader::finished, this,
            [this](quint64 id, const QImage &image, const QString &) { pictureLoaded(id, image); });
}

// Arrow keys on the pictures, the order of Tab, Escape.
void frmTime::setUpKeyboard()
{
    for (FxImage *s : m_fxPic)
        s->installEventFilter(this);
    for (FxImage *s : m_fxAvail)
        s->installEventFilter(this);
    // Tab goes through the window as it reads: the timeline and its slider,
    // the collections and their buttons, the available pictures and their
    // slider, Help and Close.
    QList<QWidget *> order(m_fxPic.begin(), m_fxPic.end());
    order << m_hsb[0] << m_collections << m_cmdAdd << m_cmdRemove;
    order += QList<QWidget *>(m_fxAvail.begin(), m_fxAvail.end());
    order << m_hsb[1] << m_cmdHelp << m_cmdExit;
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
    config::installEditorKeys(this, [this] { closeEditor(); });
}

// The slots from the keyboard: Left and Right go from slot to slot (the
// row scrolls on at its ends); on the timeline Ctrl+Left and Ctrl+Right move
// the picture one place, as a drop does, and Ctrl+Down takes it off; on an
// available slot Ctrl+Up puts the picture on the timeline before the first
// one in view.
bool frmTime::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    int row = -1;
    int n = -1;
    for (int r = 0; r < 2 && row < 0; ++r) {
        for (int i = 0; i <= sequence::LastSlot[size_t(r)]; ++i) {
            if (slot(r, i) == watched) {
                row = r;
                n = i;
                break;
            }
        }
    }
    if (row < 0)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    const int last = sequence::LastSlot[size_t(row)];
    const int step = key->key() == Qt::Key_Left ? -1 : key->key() == Qt::Key_Right ? 1 : 0;
    if (step != 0 && ctrl && row == sequence::TimelineRow) {
        m_timeline.stepPicture(n, step, [this](int at) {
            if (at >= 0)
                slot(sequence::TimelineRow, at)->setFocus(Qt::OtherFocusReason);
        });
        return true;
    }
    if (step != 0 && !ctrl) {
        const int next = n + step;
        if (next >= 0 && next <= last)
            slot(row, next)->setFocus(Qt::TabFocusReason);
        else
            setSliderPosition(row, sliderPosition(row) + step);
        return true;
    }
    if (ctrl && key->key() == Qt::Key_Down && row == sequence::TimelineRow) {
        m_timeline.dropOnAvailable(QStringLiteral("fxPic"), n);
        return true;
    }
    if (ctrl && key->key() == Qt::Key_Up && row == sequence::AvailableRow) {
        m_timeline.dropOnTimeline(0, QStringLiteral("fxAvail"), n, 0, slot(sequence::TimelineRow, 0)->width());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

frmTime::~frmTime()
{
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
        PictureLoader::shared().cancel(it.key());
}

void frmTime::load()
{
    // A stored folder that no longer exists must not cost the editor its
    // data: go on from the working folder.
    if (!LoadPlacement(this, QStringLiteral("frmTime"), m_context.workingPath))
        QDir::setCurrent(m_context.workingPath);
    const store::Status s = m_timeline.load(m_context.databaseName);
    if (!store::ok(s))
        m_context.mainError(store::code(s), store::statusText(s));
    m_collectionModel->reload();
}

bool frmTime::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::WindowActivate:
        // Showing and activation often come together: one refresh does.
        scheduleActivate();
        break;
    default: break;
    }
    return QWidget::event(event);
}

void frmTime::scheduleActivate()
{
    if (m_activatePending)
        return;
    m_activatePending = true;
    QTimer::singleShot(0, this, [this] {
        m_activatePending = false;
        // While a write waits for the database, reading it would only wait too.
        if (isVisible() && !m_writer->waiting())
            activate();
    });
}

void frmTime::activate()
{
    update();
    // The keyboard stays where the user left it in this window; the first
    // time, it starts on the timeline's first slot.
    if (!isAncestorOf(QApplication::focusWidget()))
        m_fxPic[0]->setFocus(Qt::ActiveWindowFocusReason);
    m_collectionModel->reload();
    const int chosen = m_collectionModel->currentRow();
    m_collections->setCurrentIndex(chosen >= 0 ? m_collectionModel->index(chosen) : QModelIndex());
    m_timeline.activate();
    Q_EMIT activated();
}

void frmTime::closeEditor()
{
    hide();
    Q_EMIT editorClosed();
}

void frmTime::closeEvent(QCloseEvent *event)
{
    // Closing is the program's end for this window (Close only hides it).
    UnloadPlacement(this, QStringLiteral("frmTime"));
    event->accept();
}

void frmTime::addAll()
{
    m_timeline.addAll(m_collectionModel->boundValue());
}

void frmTime::removeAll()
{
    m_timeline.removeAll(m_collectionModel->boundValue());
}

void frmTime::collectionClicked(const QModelIndex &index)
{
    m_collectionModel->setCurrentRow(index.row());
    m_timeline.chooseCollection(m_collectionModel->boundValue());
}

FxImage *frmTime::slot(int row, int n) const
{
    return row == sequence::TimelineRow ? m_fxPic[size_t(n)] : m_fxAvail[size_t(n)];
}

QSize frmTime::slotDeviceSize(int row, int n) const
{
    const FxImage *s = slot(row, n);
    return s->pictureRect().size() * s->devicePixelRatioF();
}

void frmTime::cancelLoad(int row, int n)
{
    if (const quint64 id = m_request[row][n]) {
        PictureLoader::shared().cancel(id);
        m_pending.remove(id);
        m_request[row][n] = 0;
        showBusy();
    }
}

void frmTime::track(int row, int n, quint64 request)
{
    m_request[row][n] = request;
    m_pending.insert(request, {row, n});
    showBusy();
}

// The busy pointer while slot pictures are on their way.
void frmTime::showBusy()
{
    config::setBusy(this, !m_pending.isEmpty(), m_pointerBusy);
}

void frmTime::showSlotFile(int row, int n, const QString &path)
{
    cancelLoad(row, n);
    slot(row, n)->clearPicture();
    track(row, n, PictureLoader::shared().request(path, slotDeviceSize(row, n)));
}

void frmTime::showSlotBytes(int row, int n, const QByteArray &bytes)
{
    cancelLoad(row, n);
    slot(row, n)->clearPicture();
    track(row, n, PictureLoader::shared().requestBytes(bytes, slotDeviceSize(row, n)));
}

void frmTime::clearSlot(int row, int n)
{
    cancelLoad(row, n);
    slot(row, n)->clearPicture();
}

void frmTime::copySlot(int row, int from, int to)
{
    cancelLoad(row, to);
    const QImage picture = slot(row, from)->picture();
    if (picture.isNull())
        slot(row, to)->clearPicture();
    else
        slot(row, to)->setPicture(picture);
    // A picture still on its way goes where its record went.
    if (const quint64 id = m_request[row][from]) {
        m_request[row][from] = 0;
        track(row, to, id);
    }
}

void frmTime::pictureLoaded(quint64 request, const QImage &image)
{
    const auto it = m_pending.constFind(request);
    if (it == m_pending.cend())
        return;
    const auto [row, n] = *it;
    m_pending.erase(it);
    m_request[row][n] = 0;
    showBusy();
    if (image.isNull())
        slot(row, n)->clearPicture();
    else
        slot(row, n)->setPicture(image);
}

int frmTime::sliderPosition(int row) const
{
    return m_hsb[size_t(row)]->value();
}

void frmTime::setSliderMaximum(int row, int maximum)
{
    m_hsb[size_t(row)]->setMaximum(maximum);
    m_hsb[size_t(row)]->update();
}

void frmTime::setSliderPosition(int row, int position)
{
    m_hsb[size_t(row)]->setValue(position);
    m_hsb[size_t(row)]->update();
}

void frmTime::setBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}
