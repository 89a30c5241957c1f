// SPDX-License-Identifier: GPL-3.0-or-later
#include "FolderPanel.h"

#include "SettingsTabs.h"

#include "app/AppContext.h"
#include "folders/Indexing.h"
#include "platform/Prompter.h"
#include "store/BoundListModel.h"
#include "store/Session.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>

#include <dirent.h>

#include <cstdio>

namespace foldertexts {

namespace {

QString number(qint64 n)
{
    // The grouping is fixed to US English whatever the user's locale: 12345 gives "12,345".
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(n);
}

QString plural(qint64 n, const char *one, const char *many)
{
    // Exactly 1 takes the singular: 1 gives "1 picture", while 0 gives "0 pictures".
    return number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

} // namespace

QString reading(qint64 pictures)
{
    return QString::fromUtf8("Reading pictures\u2026 ") + number(pictures);
}

QString count(qint64 pictures)
{
    return number(pictures);
}

QString status(const folders::FolderRow &row, const std::optional<folders::ScanResult> &last)
{
    // The first line is always there. Without a last scan result it is the whole text.
    QStringList lines{plural(row.pictures, "picture", "pictures") + QStringLiteral(" from ") + row.path};
    if (!last)
        return lines.join(QLatin1Char('\n'));
    switch (last->state) {
    case folders::FolderState::Missing:
        lines << QStringLiteral("The folder is not there (a disk that is not plugged in?): its pictures stay in the "
                                "collection and come back with it.");
        break;
    case folders::FolderState::Unreadable:
        lines << QStringLiteral("The folder cannot be read: its pictures stay in the collection.");
        break;
    case folders::FolderState::Failed: lines << QStringLiteral("The content database could not be written."); break;
    case folders::FolderState::Refused:
    // Refused and Ready add no state line; only the counts and a cancellation can follow.
    case folders::FolderState::Ready: break;
    }
    const folders::ScanCounts &c = last->counts;
    QStringList notes;
    if (c.unreadableFolders)
        notes << plural(c.unreadableFolders, "folder could not be read", "folders could not be read");
    if (c.vanished)
        notes << plural(c.vanished, "file went while it was read", "files went while they were read");
    if (c.unreadableFiles)
        notes << plural(c.unreadableFiles, "file could not be read", "files could not be read");
    if (c.badNames)
        notes << plural(c.badNames, "name is not UTF-8 and was left out", "names are not UTF-8 and were left out");
    if (c.tooLong)
        notes << plural(c.tooLong, "path is too long and was left out", "paths are too long and were left out");
    // The notes share one line joined by "; " and end with a period. One unreadable folder and two
    // bad names give "1 folder could not be read; 2 names are not UTF-8 and were left out."
    if (!notes.isEmpty())
        lines << notes.join(QStringLiteral("; ")) + QLatin1Char('.');
    if (last->cancelled)
        lines << QStringLiteral("Reading was cancelled; the rest is read when Orvane starts again.");
    return lines.join(QLatin1Char('\n'));
}

} // namespace foldertexts

namespace {

// The collection list with each folder collection's number of pictures at
// the right, in the list's quieter colour.
class CountDelegate final : public QStyledItemDelegate
{
public:
    CountDelegate(FolderPanel &panel, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_panel(panel)
    { }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The ordinary item is painted first and the count is drawn over its right side, 6 px in.
        // The pen uses the selection text colour on a selected row so the count stays legible.
        // Collections that are not folder collections get an empty count and nothing extra.
        QStyledItemDelegate::paint(painter, option, index);
        const QString count = m_panel.countText(index.data(store::BoundListModel::IdRole).toString());
        if (count.isEmpty())
            return;
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
        painter->drawText(option.rect.adjusted(0, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter, count);
        painter->restore();
    }

private:
    FolderPanel &m_panel;
};

bool readable(const QString &path)
{
    // The folder counts as readable only when it can be opened as a directory; a plain file or a
    // missing path gives false.
    DIR *d = ::opendir(QFile::encodeName(path).constData());
    if (d)
        ::closedir(d);
    return d != nullptr;
}

const QString kAddTitle = QStringLiteral("Add Folder");

} // namespace

FolderPanel::FolderPanel(AppContext &context, GeneralTab &tab, store::BoundListModel &collections, QWidget *window,
                         folders::Indexing &indexing)
    : QObject(window)
    , m_ctx(context)
    , m_tab(tab)
    , m_collections(collections)
    , m_window(window)
    , m_indexing(indexing)
{
    // chooseFolder is the only way chooseAndAdd gets a path; the default asks with a folder dialog
    // that starts in the home folder.
    chooseFolder
        = [](QWidget *parent) { return QFileDialog::getExistingDirectory(parent, kAddTitle, QDir::homePath()); };
    m_tab.dblCollections->setItemDelegate(new CountDelegate(*this, m_tab.dblCollections));
    connect(m_tab.cmdAddFolder, &QPushButton::clicked, this, &FolderPanel::chooseAndAdd);
    connect(m_tab.cmdRemoveFolder, &QPushButton::clicked, this, &FolderPanel::removeChosen);
    // Cancel goes straight to Indexing::cancel; the panel hears the outcome through passFinished
    // and idle.
    connect(m_tab.cmdCancelReading, &QPushButton::clicked, &m_indexing, &folders::Indexing::cancel);
    connect(&m_collections, &store::BoundListModel::boundValueChanged, this, &FolderPanel::showChosen);
    connect(&m_indexing, &folders::Indexing::passStarted, this, &FolderPanel::passStarted);
    connect(&m_indexing, &folders::Indexing::progress, this, &FolderPanel::progress);
    connect(&m_indexing, &folders::Indexing::passFinished, this, &FolderPanel::passFinished);
    connect(&m_indexing, &folders::Indexing::folderRemoved, this, &FolderPanel::folderRemoved);
    connect(&m_indexing, &folders::Indexing::idle, this, &FolderPanel::idle);
}

void FolderPanel::reload()
{
    // The session is opened on each call. If it cannot be opened, the rows stay empty, so no
    // counts show and Remove stays off.
    store::Session session;
    m_rows.clear();
    if (store::ok(session.open(m_ctx.databaseName)))
        m_rows = folders::listFolders(session, true);
    showChosen();
    m_tab.dblCollections->viewport()->update();
}

void FolderPanel::readAll()
{
    if (!m_ctx.databaseName.isEmpty())
        m_indexing.indexAll(m_ctx.databaseName);
}

// The returned pointer points into m_rows and lasts only until m_rows is cleared or grows.
folders::FolderRow *FolderPanel::row(qint64 folderId)
{
    for (folders::FolderRow &r : m_rows) {
        if (r.id == folderId)
            return &r;
    }
    return nullptr;
}

const folders::FolderRow *FolderPanel::folderOf(const QString &collectionId) const
{
    bool ok = false;
    // A collection id that is not a number, or not a folder collection, has no folder row.
    const int id = collectionId.toInt(&ok);
    if (!ok || !folders::isFolderCollection(id))
        return nullptr;
    for (const folders::FolderRow &r : m_rows) {
        if (r.collection == id)
            return &r;
    }
    return nullptr;
}

QString FolderPanel::countText(const QString &collectionId) const
{
    const folders::FolderRow *r = folderOf(collectionId);
    return r ? foldertexts::count(r->pictures) : QString();
}

void FolderPanel::showChosen()
{
    const folders::FolderRow *r = folderOf(m_collections.boundValue());
    // Remove is enabled only while a folder collection is chosen. The label adds the folder's last
    // scan result when there is one.
    m_tab.cmdRemoveFolder->setEnabled(r != nullptr);
    if (!r) {
        m_tab.lblFolder->clear();
        return;
    }
    const auto last = m_results.constFind(r->id);
    m_tab.lblFolder->setText(
        foldertexts::status(*r, last != m_results.constEnd() ? std::optional(*last) : std::nullopt));
}

void FolderPanel::chooseAndAdd()
{
    const QString path = chooseFolder ? chooseFolder(m_window) : QString();
    // An empty path, such as a cancelled dialog, adds nothing.
    if (!path.isEmpty())
        addFolder(path);
}

bool FolderPanel::addFolder(const QString &path)
{
    // The folder is checked before anything is written, so an unreadable folder leaves the
    // database unchanged.
    if (!readable(path)) {
        if (m_ctx.prompter)
            m_ctx.prompter->criticalBox(kAddTitle, QStringLiteral("The folder \"%1\" cannot be read.").arg(path));
        return false;
    }
    folders::FolderRow added;
    switch (folders::addFolder(m_ctx.databaseName, path, m_tab.chkSubfolders->isChecked(), &added)) {
    case folders::AddOutcome::Added: break;
    case folders::AddOutcome::AlreadyThere:
        if (m_ctx.prompter)
            m_ctx.prompter->infoBox(
                kAddTitle,
                QStringLiteral("The folder \"%1\" is already the collection \"%2\".").arg(added.path, added.name));
        // Here `added` describes the existing collection, whose id goes out with
        // collectionsChanged.
        Q_EMIT collectionsChanged(QString::number(added.collection));
        return false;
    case folders::AddOutcome::NoFreeID:
        if (m_ctx.prompter)
            m_ctx.prompter->criticalBox(kAddTitle, QStringLiteral("No more folder collections can be added."));
        return false;
    case folders::AddOutcome::Failed:
        if (m_ctx.prompter)
            m_ctx.prompter->criticalBox(kAddTitle, QStringLiteral("The content database could not be written."));
        return false;
    }
    // Only folders added here are remembered, so passFinished reports a missing or unreadable
    // folder just for them.
    m_added << added.id;
    // The row is in m_rows before indexing starts, so progress can find it and update its count.
    m_rows.push_back(added);
    Q_EMIT collectionsChanged(QString::number(added.collection));
    m_indexing.indexFolder(m_ctx.databaseName, added.id);
    return true;
}

void FolderPanel::removeChosen()
{
    const folders::FolderRow *chosen = folderOf(m_collections.boundValue());
    // Without a prompter there is no question, and nothing is removed.
    if (!chosen || !m_ctx.prompter)
        return;
    // A copy: the box runs the event loop, and an activation meanwhile
    // reads the rows again.
    const folders::FolderRow r = *chosen;
    const QString question
        = QStringLiteral("Remove the collection \"%1\"?\r\n\r\nThe pictures stay in %2; only the "
                         "collection goes, with the effects, frames and backgrounds chosen for them.")
              .arg(r.name, r.path);
    if (!m_ctx.prompter->yesNoBox(QStringLiteral("Remove Folder"), question))
        return;
    // Remove stays off until the removal is reported through folderRemoved.
    m_tab.cmdRemoveFolder->setEnabled(false);
    m_indexing.removeFolder(m_ctx.databaseName, r.id);
}

void FolderPanel::passStarted(qint64 folderId, int)
{
    // Each pass starts the counter at 0 and shows the reading controls, which idle hides again.
    m_tab.lblReading->setText(foldertexts::reading(0));
    for (QWidget *w : {static_cast<QWidget *>(m_tab.lblReading), static_cast<QWidget *>(m_tab.prgReading),
                       static_cast<QWidget *>(m_tab.cmdCancelReading)})
        w->show();
    // A pass for a folder id not in m_rows marks the list for rereading when indexing goes idle.
    if (!row(folderId))
        m_collectionsNew = true; // a row put straight into the table
}

void FolderPanel::progress(qint64 folderId, int, qint64 pictures)
{
    m_tab.lblReading->setText(foldertexts::reading(pictures));
    // The list is repainted only when the count changed, and the status label only when this
    // folder's collection is the one chosen.
    if (folders::FolderRow *r = row(folderId); r && r->pictures != pictures) {
        r->pictures = pictures;
        m_tab.dblCollections->viewport()->update();
        if (QString::number(r->collection) == m_collections.boundValue())
            showChosen();
    }
}

void FolderPanel::passFinished(const folders::ScanResult &result)
{
    // Setting ORVANE_DIALOG_TRACE writes each finished folder to stderr.
    if (qEnvironmentVariableIsSet("ORVANE_DIALOG_TRACE")) {
        std::fprintf(stderr, "orvane-dialog: folder %d read: %lld pictures\n", result.collection,
                     static_cast<long long>(result.counts.pictures));
        std::fflush(stderr);
    }
    // The new result replaces any earlier one for the folder. The picture count changes only on
    // Ready, so a missing folder keeps its last count.
    m_results.insert(result.folderId, result);
    folders::FolderRow *r = row(result.folderId);
    if (r && result.state == folders::FolderState::Ready)
        r->pictures = result.counts.pictures;
    showChosen();
    m_tab.dblCollections->viewport()->update();
    if (!m_added.contains(result.folderId) || !m_ctx.prompter)
        return;
    // The id is dropped at once, so an added folder is reported at most one time.
    m_added.removeAll(result.folderId);
    const QString path = r ? r->path : QString();
    if (result.state == folders::FolderState::Missing)
        m_ctx.prompter->criticalBox(kAddTitle,
                                    QStringLiteral("The folder \"%1\" went away while it was read.").arg(path));
    else if (result.state == folders::FolderState::Unreadable)
        m_ctx.prompter->criticalBox(kAddTitle, QStringLiteral("The folder \"%1\" cannot be read.").arg(path));
}

void FolderPanel::folderRemoved(qint64 folderId, bool removed)
{
    // The stored result is dropped whether or not the removal worked, and collectionsChanged is
    // sent either way.
    m_results.remove(folderId);
    if (!removed && m_ctx.prompter)
        m_ctx.prompter->criticalBox(QStringLiteral("Remove Folder"),
                                    QStringLiteral("The collection could not be removed: the content database "
                                                   "could not be written."));
    Q_EMIT collectionsChanged({});
}

void FolderPanel::idle()
{
    for (QWidget *w : {static_cast<QWidget *>(m_tab.lblReading), static_cast<QWidget *>(m_tab.prgReading),
                       static_cast<QWidget *>(m_tab.cmdCancelReading)})
        w->hide();
    // std::exchange reads the flag and clears it in one step, so one idle sends collectionsChanged
    // at most once.
    if (std::exchange(m_collectionsNew, false))
        Q_EMIT collectionsChanged({});
}
