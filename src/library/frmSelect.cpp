// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmSelect.h"

#include "CollectionRules.h"
#include "FileListModel.h"
#include "WindowHelp.h"

#include "app/AppContext.h"
#include "app/Profile.h"
#include "app/WindowPlacement.h"
#include "kit/FxImage.h"
#include "kit/FxLabel.h"
#include "kit/WindowLook.h"
#include "kit/PictureLoader.h"
#include "platform/Prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// This is the title of every error box the chooser shows.
const QString kError = QStringLiteral("Error");

// 1545 × 1230 twips.
constexpr QSize kPreviewSize(103, 82);

// A folder counts as enterable only when it is a directory that the process can both read and
// search (the execute bit). The stored path, the working folder, the drives and setFolder all go
// through this test.
bool isEnterable(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && info.isExecutable() && info.isReadable();
}
} // namespace

// buildModels needs the views from buildControls, and connectSignals needs the selection models
// the views create when their models are set. fillDrives must come before setFolder, because
// setFolder picks its drive from the drive list's items.
frmSelect::frmSelect(AppContext &context, config::HelpContext &help, QWidget *parent)
    : QDialog(parent)
    , m_ctx(context)
    , m_help(help)
{
    setObjectName(QStringLiteral("frmSelect"));
    setWindowTitle(tr("Select Image File"));
    look::setFixedDialogFrame(this);
    look::applyWindowLook(this, look::EditorFont);

    buildControls();
    buildModels();
    layOut();
    connectSignals();
    installHelp();
    // Load: the stored folder (else the working folder), without making it
    // the process's current folder.
    fillDrives();
    // Fallback chain: the stored PATH, then the working folder, then the home folder. For example,
    // a stored folder on a volume that is no longer mounted fails isEnterable, so the working
    // folder is used instead.
    QString start = ReadINI(objectName(), QStringLiteral("PATH"), QString()).toString();
    if (start.isEmpty() || !isEnterable(start))
        start = isEnterable(m_ctx.workingPath) ? m_ctx.workingPath : QDir::homePath();
    setFolder(start);
    // This replaces the default "*.bmp" with the first entry's pattern, puts that pattern in the
    // name box and lists the folder again.
    setTypeIndex(0);
}

void frmSelect::buildControls()
{
    const QString headings[] = {tr("File Name:"), tr("Folders:"), tr("List Files of Type:"), tr("Drives:")};
    for (int i = 0; i < 4; ++i) {
        lblMisc[i] = new FxLabel(headings[i], this);
        lblMisc[i]->setObjectName(QStringLiteral("lblMisc(%1)").arg(i));
    }
    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    fbxImage = new QListView(this);
    fbxImage->setObjectName(QStringLiteral("fbxImage"));
    fbxImage->setUniformItemSizes(true); // a folder of thousands of files lays out at once
    fbxImage->setMinimumSize(200, 220);
    cboType = new QComboBox(this);
    cboType->setObjectName(QStringLiteral("cboType"));
    cboType->addItems(library::fileTypeEntries());
    lblPath = new FxLabel(this);
    lblPath->setObjectName(QStringLiteral("lblPath"));
    dirFolder = new QTreeView(this);
    dirFolder->setObjectName(QStringLiteral("dirFolder"));
    dirFolder->setHeaderHidden(true);
    dirFolder->setMinimumSize(220, 220);
    drvDrive = new QComboBox(this);
    drvDrive->setObjectName(QStringLiteral("drvDrive"));
    fxPreview = new FxImage(this);
    fxPreview->setObjectName(QStringLiteral("fxPreview"));
    fxPreview->setFixedSize(kPreviewSize);
    BorderStyle sunken; // a sunken well, so the empty preview reads as one
    sunken.outerStyle = 2;
    sunken.outerWidth = 1;
    sunken.outerColor1 = 0x00808080;
    sunken.outerColor2 = 0x00FFFFFF;
    fxPreview->setBorderStyle(sunken);
    chkPreview = new QCheckBox(tr("Preview"), this);
    chkPreview->setObjectName(QStringLiteral("chkPreview"));
    chkPreview->setChecked(true);
    cmdOK = new QPushButton(tr("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(tr("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdHelp = new QPushButton(tr("Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    for (QPushButton *b : {cmdOK, cmdCancel, cmdHelp})
        b->setAutoDefault(false);
    cmdOK->setDefault(true);
}

// The file list and the folder tree over the file system.
void frmSelect::buildModels()
{
    m_files = new library::FileListModel(this);
    fbxImage->setModel(m_files);
    m_dirs = new QFileSystemModel(this);
    // Only directories, without "." and "..", so the tree never lists files.
    m_dirs->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_dirs->setRootPath(QStringLiteral("/"));
    dirFolder->setModel(m_dirs);
    // Every column after the name (size, type, date) is hidden, so the tree shows names alone.
    for (int c = 1; c < m_dirs->columnCount(); ++c)
        dirFolder->hideColumn(c);
}

void frmSelect::layOut()
{
    auto *grid = new QGridLayout;
    grid->addWidget(lblMisc[0], 0, 0);
    grid->addWidget(txtName, 1, 0);
    grid->addWidget(fbxImage, 2, 0);
    grid->addWidget(lblMisc[2], 3, 0);
    grid->addWidget(cboType, 4, 0);
    grid->addWidget(lblMisc[1], 0, 1);
    grid->addWidget(lblPath, 1, 1);
    grid->addWidget(dirFolder, 2, 1);
    grid->addWidget(lblMisc[3], 3, 1);
    grid->addWidget(drvDrive, 4, 1);
    auto *side = new QVBoxLayout;
    side->addWidget(cmdOK);
    side->addWidget(cmdCancel);
    side->addWidget(cmdHelp);
    side->addStretch();
    side->addWidget(fxPreview);
    side->addWidget(chkPreview);
    // The button column spans all five grid rows in column 2.
    grid->addLayout(side, 0, 2, 5, 1);
    setLayout(grid);
}

void frmSelect::connectSignals()
{
    // activated fires only on a user choice, not on setCurrentIndex, so setFolder's own change of
    // drive does not loop back into driveChosen.
    connect(drvDrive, &QComboBox::activated, this, &frmSelect::driveChosen);
    connect(dirFolder->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &index) {
        // showFolderInTree moves the tree's current index, which emits this signal. Without the
        // m_settingFolder test, every setFolder would call folderChosen and setFolder again.
        if (!m_settingFolder && index.isValid())
            folderChosen(m_dirs->filePath(index));
    });
    connect(cboType, &QComboBox::activated, this, &frmSelect::typeChosen);
    connect(fbxImage, &QListView::clicked, this,
            [this](const QModelIndex &index) { fileClicked(m_files->fileName(index.row())); });
    // A file chosen with the arrow keys counts as clicked: otherwise OK would
    // take the name last clicked, not the file shown chosen. Only a chosen
    // (selected) file counts; coming into the list with Tab chooses none.
    connect(fbxImage->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &index) {
        // The extra isSelected test is there because the current index can change without any
        // selection (Tab into the list); only a selected item fills the name box.
        if (index.isValid() && fbxImage->selectionModel()->isSelected(index))
            fileClicked(m_files->fileName(index.row()));
    });
    // A double-click fills the name box first, so that accept() checks and returns that file.
    connect(fbxImage, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        fileClicked(m_files->fileName(index.row()));
        accept();
    });
    // Only a user click on the box arrives here. Ticking it previews the current file straight
    // away; unticking leaves the preview as it is.
    connect(chkPreview, &QCheckBox::clicked, this, [this](bool on) {
        if (on && fbxImage->currentIndex().isValid())
            previewFile();
    });
    connect(txtName, &QLineEdit::textEdited, this, &frmSelect::nameEdited);
    // textChanged also fires when the code sets the text, so OK follows every change. textEdited
    // fires for typing alone, so only typed patterns refilter the list.
    connect(txtName, &QLineEdit::textChanged, this, &frmSelect::updateOk);
    connect(txtName, &QLineEdit::returnPressed, this, &frmSelect::accept);
    connect(cmdOK, &QPushButton::clicked, this, &frmSelect::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSelect::reject);
    connect(cmdHelp, &QPushButton::clicked, this, [this] { library::showWindowTopic(m_help, WindowTopic); });
    // The folder tree reads its folders as they are opened; once the one
    // holding the current folder is read, the current folder is shown.
    connect(m_dirs, &QFileSystemModel::directoryLoaded, this, [this](const QString &path) {
        // The parent must match whole path parts, so a slash is added before the prefix test. For
        // example, "/home/a" does not hold "/home/ab", but "/home/" does hold "/home/ann/pics";
        // "/" already ends in a slash.
        if (m_folder == path || m_folder.startsWith(path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/')))
            showFolderInTree();
    });
    connect(m_files, &library::FileListModel::loaded, this, [this](const QString &path) {
        // A load report for a folder that was left while it was still loading is ignored, so
        // m_loaded is only ever set for the folder shown now.
        if (path == m_folder) {
            m_loaded = true;
            updateOk();
            Q_EMIT folderShown();
        }
    });
    connect(&PictureLoader::shared(), &PictureLoader::finished, this,
            [this](quint64 id, const QImage &image, const QString &) {
                // Results of cancelled or superseded requests carry other ids and are dropped.
                if (id != m_previewRequest)
                    return;
                // Clearing the id stops previewFile from cancelling a request that has already
                // finished.
                m_previewRequest = 0;
                fxPreview->setPicture(image);
                // A null image means the file could not be decoded; the preview is left empty, and
                // a message appears only if a prompter is attached.
                if (image.isNull() && m_ctx.prompter) {
                    m_ctx.prompter->criticalBox(kError,
                                                QStringLiteral("Unable to load the file.\r\n"
                                                               "It may not be a valid image\r\nfile."));
                }
            });
}

// Popup menu, right-click topics and F1.
void frmSelect::installHelp()
{
    QHash<QWidget *, qint32> topics{{lblMisc[0], 1049}, {txtName, 1049},   {lblMisc[2], 1051}, {cboType, 1051},
                                    {lblMisc[3], 1053}, {drvDrive, 1053},  {lblMisc[1], -1},   {fbxImage, 1050},
                                    {dirFolder, 1052},  {lblPath, 1052},   {cmdOK, 1054},      {cmdCancel, 1055},
                                    {fxPreview, 1057},  {chkPreview, 1058}};
    // The folders heading has -1, which is the same value passed here as the window's default
    // topic.
    library::installWindowMenu(config::MenuKind::Select, this, m_help, config::WindowId::Edit, WindowTopic, -1, topics,
                               {config::MenuEntry::helpSlot()}, [this] { library::whatsThisByContext(m_help); });
    // F1: the focused control's topic.
    config::installF1(this, [this] {
        if (m_help.help)
            m_help.help->help(config::HelpWindow::Proc, config::ShowTopic,
                              config::helpTopicOf(QApplication::focusWidget()));
    });
}

frmSelect::~frmSelect()
{
    // Unlike the marquee, this window also saves its folder with the placement.
    if (m_placed)
        UnloadPlacement(this, objectName(), m_folder);
}

void frmSelect::closeEvent(QCloseEvent *event)
{
    if (m_placed)
        UnloadPlacement(this, objectName(), m_folder);
    QDialog::closeEvent(event);
}

void frmSelect::showEvent(QShowEvent *event)
{
    if (!m_placed) {
        m_placed = true;
        // The position is stored in twips. An unreadable value, or 0 on both axes, counts as no
        // position, and the window is centred.
        const QVariant x = ReadINI(objectName(), QStringLiteral("X"), QString());
        const QVariant y = ReadINI(objectName(), QStringLiteral("Y"), QString());
        bool okX = false;
        bool okY = false;
        const double tx = x.toString().toDouble(&okX);
        const double ty = y.toString().toDouble(&okY);
        if (okX && okY && (tx != 0 || ty != 0))
            move(twipsToPixels(tx), twipsToPixels(ty));
        else
            CenterForm(this);
        // PATH is written only on the first show, with the folder as it is at that moment.
        WriteINI(objectName(), QStringLiteral("PATH"), m_folder);
    }
    // m_chosen is cleared on each show, so chosenPath() reports only an OK given during this
    // showing.
    m_chosen.clear();
    updateOk();
    QDialog::showEvent(event);
}

void frmSelect::fillDrives()
{
    drvDrive->clear();
    QStringList roots;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        // Invalid volumes are skipped, and so is any root already listed.
        if (!volume.isValid() || roots.contains(volume.rootPath()))
            continue;
        roots << volume.rootPath();
        // The label is the root alone when the display name repeats it, else "root [name]", e.g.
        // "/media/usb [USB]".
        const QString name = volume.displayName() == volume.rootPath()
            ? volume.rootPath()
            : QStringLiteral("%1 [%2]").arg(volume.rootPath(), volume.displayName());
        drvDrive->addItem(name, volume.rootPath());
    }
    // The home folder is always the last entry, whatever is mounted.
    drvDrive->addItem(tr("Home (%1)").arg(QDir::homePath()), QDir::homePath());
}

bool frmSelect::setFolder(const QString &path)
{
    // A relative path is made absolute first, and "a/../b" style parts are cleaned. When the
    // folder cannot be entered, nothing changes and false is returned.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!isEnterable(clean))
        return false;
    m_folder = clean;
    // This stays false until the file list reports that it has read this folder.
    m_loaded = false;
    lblPath->setText(m_folder);
    showFolderInTree();
    m_files->setFolder(m_folder, m_patterns);
    // The drive list shows the volume (or the home folder) holding the folder.
    int best = -1;
    int bestLength = -1;
    for (int i = 0; i < drvDrive->count(); ++i) {
        const QString root = drvDrive->itemData(i).toString();
        const bool holds
            = m_folder == root || m_folder.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
        if (holds && root.size() > bestLength) {
            best = i;
            bestLength = int(root.size());
        }
    }
    if (best >= 0)
        drvDrive->setCurrentIndex(best);
    updateOk();
    return true;
}

void frmSelect::showFolderInTree()
{
    // The flag stays set throughout, so the tree's own current-index change is not taken as a user
    // choice.
    m_settingFolder = true;
    const QModelIndex dirIndex = m_dirs->index(m_folder);
    // Each ancestor's children are fetched before it is expanded. The directoryLoaded handler
    // calls this again once a level has been read, so a deep folder shows as the tree fills in.
    for (QModelIndex p = dirIndex.parent(); p.isValid(); p = p.parent()) {
        if (m_dirs->canFetchMore(p))
            m_dirs->fetchMore(p);
        dirFolder->expand(p);
    }
    dirFolder->setCurrentIndex(dirIndex);
    dirFolder->scrollTo(dirIndex, QAbstractItemView::PositionAtCenter);
    m_settingFolder = false;
}

void frmSelect::driveChosen(int index)
{
    const QString root = drvDrive->itemData(index).toString();
    const QStorageInfo volume(root);
    // After the message, the current folder is set again, which moves the drive list back to the
    // drive that holds it.
    if (!volume.isReady() || !isEnterable(root)) {
        if (m_ctx.prompter)
            m_ctx.prompter->criticalBox(kError, QStringLiteral("Drive not ready"));
        setFolder(m_folder);
        return;
    }
    setFolder(root);
}

void frmSelect::folderChosen(const QString &path)
{
    if (!setFolder(path)) {
        if (m_ctx.prompter)
            m_ctx.prompter->criticalBox(kError, QStringLiteral("Unable to go to directory"));
        // Setting the current folder again moves the tree's selection back from the folder that
        // failed.
        setFolder(m_folder);
    }
}

void frmSelect::setTypeIndex(int index)
{
    // setCurrentIndex does not emit activated, so typeChosen is called directly.
    cboType->setCurrentIndex(index);
    typeChosen(index);
}

void frmSelect::typeChosen(int index)
{
    const QString pattern = library::patternOfTypeEntry(cboType->itemText(index));
    // The name box shows the pattern, and the list is filtered by that one pattern alone,
    // replacing any pattern typed earlier.
    txtName->setText(pattern);
    m_patterns = {pattern};
    m_files->setFolder(m_folder, m_patterns);
}

// A pattern typed into the name box filters the list; it is never handed back.
void frmSelect::nameEdited(const QString &text)
{
    // Only wildcard text refilters; a plain name leaves the list as it is.
    if (library::isWildcard(text)) {
        m_patterns = {text.trimmed()};
        m_files->setFolder(m_folder, m_patterns);
    }
}

void frmSelect::fileClicked(const QString &name)
{
    // Setting the text fires textChanged, so the OK button follows the click.
    txtName->setText(name);
    if (chkPreview->isChecked())
        previewFile();
}

void frmSelect::previewFile()
{
    const QModelIndex index = fbxImage->currentIndex();
    if (!index.isValid())
        return;
    // Any request still pending is cancelled, so only one preview is ever in flight, and the well
    // is emptied until the new picture arrives.
    if (m_previewRequest)
        PictureLoader::shared().cancel(m_previewRequest);
    fxPreview->clearPicture();
    // The size is scaled by the device pixel ratio, so 103×82 at ratio 2 asks for 206×164.
    m_previewRequest = PictureLoader::shared().request(QDir(m_folder).filePath(m_files->fileName(index.row())),
                                                       fxPreview->size() * fxPreview->devicePixelRatioF());
}

QString frmSelect::typedPath() const
{
    // The result is "" for an empty name or a wildcard. A relative name is taken from m_folder,
    // e.g. "../x.bmp" in "/home/ann/pics" gives "/home/ann/x.bmp"; an absolute name is kept as
    // typed.
    const QString name = txtName->text().trimmed();
    if (name.isEmpty() || library::isWildcard(name))
        return {};
    return QDir::cleanPath(QDir(m_folder).absoluteFilePath(name));
}

void frmSelect::updateOk()
{
    const QString path = typedPath();
    // OK is enabled only when the name box resolves to an existing file.
    cmdOK->setEnabled(!path.isEmpty() && QFileInfo(path).isFile());
}

QString frmSelect::chosenPath() const
{
    return m_chosen;
}

int frmSelect::fileCount() const
{
    return m_files->rowCount();
}

void frmSelect::accept()
{
    const QString path = typedPath();
    // Enter on a pattern applies it as the filter and keeps the window open.
    if (path.isEmpty()) {
        nameEdited(txtName->text());
        return;
    }
    // A folder typed into the name box is opened, and the box goes back to
    // the type's pattern, as when the folder is chosen in the folder list.
    if (QFileInfo(path).isDir()) {
        if (!setFolder(path) && m_ctx.prompter)
            m_ctx.prompter->criticalBox(kError, QStringLiteral("Unable to go to directory"));
        txtName->setText(m_patterns.value(0));
        return;
    }
    // A name that is neither a folder nor a file leaves the window open without a message.
    if (!QFileInfo(path).isFile())
        return;
    // m_chosen is set before QDialog::accept, so the caller can read it as soon as exec returns.
    m_chosen = path;
    QDialog::accept();
}

void frmSelect::reject()
{
    // Both the name box and the result are cleared, so chosenPath() is "" after Cancel, Escape or
    // the window system's close.
    txtName->clear();
    m_chosen.clear();
    QDialog::reject();
}
