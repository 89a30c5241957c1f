// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmPlay.h"

#include "app/AppContext.h"
#include "app/ConfigWindows.h"
#include "app/EditorKeys.h"
#include "app/StoreWriter.h"
#include "app/Resources.h"
#include "app/WindowPlacement.h"
#include "kit/FxLabel.h"
#include "kit/FxSnd.h"
#include "platform/Prompter.h"
#include "store/BoundListModel.h"
#include "kit/WindowLook.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace sequence {

FolderList::FolderList(QWidget *parent)
    : QListWidget(parent)
{
    // Activating a line opens the folder that line names.
    connect(this, &QListWidget::itemActivated, this, &FolderList::open);
}

void FolderList::setPath(const QString &path)
{
    // Each call rebuilds the whole list from the new path.
    const QDir dir(path);
    const QString clean = dir.absolutePath();
    clear();
    // The way down to the folder, one level further in each line, the
    // folder itself chosen, then the folders inside it.
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirIcon);
    // For example, "/usr/share/sounds" gives the lines "/" (indent 0), "usr" (2 spaces), "share"
    // (4) and "sounds" (6, chosen), then its subfolders at 8 spaces.
    QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // `at` grows by one part per line. cleanPath removes the doubled slash the first step makes
    // ("//usr" becomes "/usr").
    QString at = QStringLiteral("/");
    int level = 0;
    auto add = [this](const QIcon &icon, const QString &text, const QString &target, int indent) {
        auto *item = new QListWidgetItem(icon, QString(indent * 2, QLatin1Char(' ')) + text, this);
        // Each line keeps the full path it opens, apart from the indented text shown.
        item->setData(Qt::UserRole, target);
        return item;
    };
    // When the path is the root itself, `parts` is empty and this first line stays the chosen one.
    QListWidgetItem *current = add(open, QStringLiteral("/"), at, level);
    for (const QString &part : parts) {
        at = QDir::cleanPath(at + QLatin1Char('/') + part);
        current = add(open, part, at, ++level);
    }
    // Only subfolders are listed, without "." and "..", sorted by name regardless of case.
    const QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : folders)
        add(closed, name, dir.absoluteFilePath(name), level + 1);
    // `current` ends on the folder itself, the last line of the way down.
    setCurrentItem(current);
    scrollToItem(current, QAbstractItemView::PositionAtCenter);
    // pathChanged fires only on a real change, so choosing the same folder again does not refill
    // the file list through frmPlay.
    if (clean != m_path) {
        m_path = clean;
        Q_EMIT pathChanged(m_path);
    }
}

void FolderList::open(QListWidgetItem *item)
{
    // A null item does nothing. Otherwise the stored path goes through setPath, which rebuilds the
    // list.
    if (item)
        setPath(item->data(Qt::UserRole).toString());
}

SoundFileList::SoundFileList(QWidget *parent)
    : QListWidget(parent)
{ }

void SoundFileList::setPath(const QString &path)
{
    // Unlike FolderList, this always refills and emits no signal.
    m_path = QDir(path).absolutePath();
    clear();
    QDir dir(m_path);
    dir.setNameFilters({QStringLiteral("*.mid"), QStringLiteral("*.wav")});
    // Name filters ignore letter case: TUNE.MID counts too.
    dir.setFilter(QDir::Files | QDir::Readable);
    // Files are sorted by name regardless of case.
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    addItems(dir.entryList());
}

QString SoundFileList::fileName() const
{
    const QListWidgetItem *item = currentItem();
    // The current line counts only while it is selected, so after a clear or a deselection the
    // name is empty. The text is the bare file name; the folder is kept in m_path.
    return item && item->isSelected() ? item->text() : QString();
}

} // namespace sequence

namespace {

constexpr int kPlayTopic = 1060;

// Song paths are long and alike up to their file names: each is shown with
// its end (the file's name) kept, shortened at the front to the list's width.
class PathEndDelegate final : public QStyledItemDelegate
{
public:
    // The view is the delegate's Qt parent, so the delegate is deleted with the list.
    explicit PathEndDelegate(QAbstractItemView *view)
        : QStyledItemDelegate(view)
        , m_view(view)
    { }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // ElideLeft keeps the end of the path. With a 250-pixel viewport, the text is cut at the
        // front to fit 242 pixels.
        option->text = option->fontMetrics.elidedText(option->text, Qt::ElideLeft, room());
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The width is capped at the viewport's width. With the horizontal scroll bar turned off
        // in buildControls, a row never reaches past the list.
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(std::min(size.width(), m_view->viewport()->width()));
        return size;
    }

private:
    // Eight pixels are kept free. A viewport narrower than that gives 0 rather than a negative
    // width.
    int room() const { return std::max(0, m_view->viewport()->width() - 8); }
    QAbstractItemView *m_view;
};

// Enter on a list does what a double click on it does.
class EnterActs final : public QObject
{
public:
    EnterActs(QObject *parent, std::function<void()> act)
        : QObject(parent)
        , m_act(std::move(act))
    { }

protected:
    // Only Return and Enter key presses are consumed. Returning true keeps the list's own key
    // handling from running; every other event passes on.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        m_act();
        return true;
    }

private:
    std::function<void()> m_act;
};

QPushButton *makeButton(const QString &text, const QString &name, QWidget *parent)
{
    // The parent widget owns the button.
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

frmPlay::frmPlay(AppContext &context, SoundControl *sound, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_context(context)
{
    // Without a sound control given, the window makes its own FxSnd and keeps it for its lifetime.
    if (!sound) {
        m_ownSound = std::make_unique<FxSnd>();
        sound = m_ownSound.get();
    }
    m_sound = sound;
    // m_sound is set first because the Playlists object is built on it. The controls are built
    // next because they take their models from it, and signals are connected last, once the
    // controls exist.
    buildPlaylists();

    setObjectName(QStringLiteral("frmPlay"));
    // A tool window (kept out of the taskbar) does not count as open for
    // Qt's quit-on-last-window rule: with the dialog minimised, closing a
    // message box over this editor would end the program.
    setAttribute(Qt::WA_QuitOnClose, true);
    setWindowTitle(tr("Playlist Editor"));
    look::applyWindowLook(this, look::EditorFont | look::BlackText);

    buildControls();
    layOut();
    connectSignals();
    connectFileLists();
}

// The playlists and their songs, asking through the program's boxes.
void frmPlay::buildPlaylists()
{
    sequence::PlaylistPrompts prompts;
    prompts.input = [this](const QString &title, const QString &prompt, const QString &proposed) {
        // Without a prompter, the input box returns no value, the yes/no question answers no (so
        // nothing is removed) and the info box stays silent.
        return m_context.prompter ? m_context.prompter->inputBox(title, prompt, proposed) : std::nullopt;
    };
    // Both of this window's questions ask about a removal: the question icon.
    prompts.yesNo = [this](const QString &title, const QString &text) {
        return m_context.prompter && m_context.prompter->questionBox(title, text);
    };
    prompts.info = [this](const QString &title, const QString &text) {
        if (m_context.prompter)
            m_context.prompter->infoBox(title, text);
    };
    m_playlists = std::make_unique<sequence::Playlists>(*m_sound, prompts);
    // Writes from the playlists go through a PatientWriter bound to this window, the prompter and
    // the database name.
    m_playlists->setWriter(new config::PatientWriter(*this, m_context.prompter, m_context.databaseName));
}

void frmPlay::buildControls()
{
    m_fxLabel1 = new FxLabel(tr("Playlists"), this);
    m_fxLabel1->setObjectName(QStringLiteral("FXLabel1"));
    m_fxLabel2 = new FxLabel(tr("Sound Files"), this);
    m_fxLabel2->setObjectName(QStringLiteral("FXLabel2"));
    m_dbcPlaylists = new QComboBox(this);
    m_dbcPlaylists->setObjectName(QStringLiteral("dbcPlaylists"));
    // The combo box and the song list show Playlists' own models, so a model change reaches them
    // directly.
    m_dbcPlaylists->setModel(&m_playlists->playlistList());
    m_cmdNew = makeButton(tr("New"), QStringLiteral("cmdNew"), this);
    m_cmdDelete = makeButton(tr("Delete"), QStringLiteral("cmdDelete"), this);
    m_cmdRename = makeButton(tr("Rename"), QStringLiteral("cmdRename"), this);
    m_dblSongs = new QListView(this);
    m_dblSongs->setObjectName(QStringLiteral("dblSongs"));
    m_dblSongs->setModel(&m_playlists->songList());
    // The song list cannot be edited in place; a double click removes the song instead (see
    // connectSignals).
    m_dblSongs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_dblSongs->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_dblSongs->setItemDelegate(new PathEndDelegate(m_dblSongs));
    m_cmdAddSong = makeButton(QString(), QStringLiteral("cmdAddSong"), this);
    m_cmdAddSong->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    m_cmdAddSong->setToolTip(tr("Add the chosen file to the playlist"));
    // Both arrow buttons start disabled until Playlists reports songButtonsEnabledChanged.
    m_cmdAddSong->setEnabled(false);
    m_cmdDelSong = makeButton(QString(), QStringLiteral("cmdDelSong"), this);
    m_cmdDelSong->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    m_cmdDelSong->setToolTip(tr("Remove the chosen song from the playlist"));
    m_cmdDelSong->setEnabled(false);
    m_drvMidi = new QComboBox(this);
    m_drvMidi->setObjectName(QStringLiteral("drvMidi"));
    m_dirMidi = new sequence::FolderList(this);
    m_dirMidi->setObjectName(QStringLiteral("DirMidi"));
    m_filMidi = new sequence::SoundFileList(this);
    m_filMidi->setObjectName(QStringLiteral("filMidi"));
    m_cmdHelp = makeButton(tr("&Help"), QStringLiteral("cmdHelp"), this);
    m_cmdExit = makeButton(tr("&Close"), QStringLiteral("cmdExit"), this);

    // The array order is Play, Pause, Stop. connectSignals casts the index `b` to
    // Playlists::Button, and syncTransport reads the states in this same order.
    const char *names[] = {"btnPlay", "btnPause", "btnStop"};
    const char *pictures[] = {"playbtn", "pausebtn", "stopbtn"};
    for (int set = 0; set < 2; ++set) {
        for (int b = 0; b < 3; ++b) {
            auto *button = new QToolButton(this);
            // This gives names such as "btnPlay(0)" and "btnStop(1)", which the help topic lookups
            // use.
            button->setObjectName(QStringLiteral("%1(%2)").arg(QLatin1String(names[b])).arg(set));
            button->setCheckable(true);
            button->setAutoRaise(false);
            button->setIcon(resources::icon(QLatin1String(pictures[b])));
            button->setIconSize(QSize(16, 16));
            button->setFixedSize(28, 24);
            // A button that is down reads as pressed in.
            button->setStyleSheet(
                QStringLiteral("QToolButton { background: #c0c0c0; border: 2px outset #e8e8e8; }"
                               "QToolButton:checked { background: #a8a8a8; border: 2px inset #808080; }"
                               "QToolButton:disabled { border: 2px outset #d0d0d0; }"));
            m_transport[size_t(set)][size_t(b)] = button;
        }
        // Each set is synced once its three buttons exist, so the buttons start in the state the
        // transport reports.
        syncTransport(set);
    }
}

void frmPlay::layOut()
{
    QHBoxLayout *transportRows[2];
    for (int set = 0; set < 2; ++set) {
        transportRows[set] = new QHBoxLayout;
        transportRows[set]->setSpacing(2);
        for (QToolButton *button : m_transport[size_t(set)])
            transportRows[set]->addWidget(button);
        // The trailing stretch keeps each row's buttons at the left.
        transportRows[set]->addStretch(1);
    }
    m_dblSongs->setFixedSize(260, 200);
    m_filMidi->setFixedSize(220, 120);
    m_dirMidi->setFixedSize(220, 110);
    m_drvMidi->setFixedWidth(220);

    auto *left = new QVBoxLayout;
    left->addWidget(m_fxLabel1);
    left->addWidget(m_dbcPlaylists);
    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(m_cmdNew);
    listButtons->addWidget(m_cmdDelete);
    listButtons->addWidget(m_cmdRename);
    left->addLayout(listButtons);
    left->addWidget(m_dblSongs);
    // Set 0 sits under the song list and set 1 under the file list.
    left->addLayout(transportRows[0]);
    left->addStretch(1);
    auto *middle = new QVBoxLayout;
    middle->addStretch(1);
    middle->addWidget(m_cmdAddSong);
    middle->addWidget(m_cmdDelSong);
    middle->addStretch(1);
    auto *right = new QVBoxLayout;
    auto *top = new QHBoxLayout;
    top->addWidget(m_fxLabel2, 1);
    top->addWidget(m_cmdHelp);
    top->addWidget(m_cmdExit);
    right->addLayout(top);
    right->addWidget(m_drvMidi);
    right->addWidget(m_dirMidi);
    right->addWidget(m_filMidi);
    right->addLayout(transportRows[1]);
    right->addStretch(1);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(12, 10, 12, 12);
    outer->setSpacing(10);
    outer->addLayout(left);
    outer->addLayout(middle);
    outer->addLayout(right);
    // The window is fixed to its size hint, worked out after every fixed-size control is placed,
    // so it cannot be resized.
    setFixedSize(sizeHint());
}

void frmPlay::connectSignals()
{
    // The transport buttons only mirror the transport: a press goes to it,
    // and it tells which buttons are down.
    for (int set = 0; set < 2; ++set) {
        for (int b = 0; b < 3; ++b) {
            // Clicking a checkable button toggles it. syncTransport then sets each button's
            // checked state to what the transport reports, whatever the click did.
            connect(m_transport[size_t(set)][size_t(b)], &QToolButton::clicked, this, [this, set, b] {
                m_playlists->press(set, sequence::Playlists::Button(b));
                syncTransport(set);
            });
        }
    }
    store::BoundListModel &lists = m_playlists->playlistList();
    store::BoundListModel &songs = m_playlists->songList();
    // Only a user's choice raises `activated`. The model's new row comes back through
    // boundValueChanged to syncPlaylistChoice.
    connect(m_dbcPlaylists, &QComboBox::activated, this, [&lists](int row) { lists.setCurrentRow(row); });
    connect(&lists, &store::BoundListModel::boundValueChanged, this, &frmPlay::syncPlaylistChoice);
    // After a reset as well, the combo box shows the model's current row, or none.
    connect(&lists, &QAbstractItemModel::modelReset, this, &frmPlay::syncPlaylistChoice);
    connect(&songs, &store::BoundListModel::boundValueChanged, this, &frmPlay::syncSongChoice);
    connect(&songs, &QAbstractItemModel::modelReset, this, &frmPlay::syncSongChoice);
    connect(m_dblSongs, &QListView::clicked, this, [this, &songs](const QModelIndex &index) {
        // A single click chooses a song; a double click removes it.
        songs.setCurrentRow(index.row());
        m_playlists->chooseSong();
    });
    connect(m_dblSongs, &QListView::doubleClicked, this, [this, &songs](const QModelIndex &index) {
        songs.setCurrentRow(index.row());
        m_playlists->removeSong();
    });
    // The song the arrow keys highlight is the chosen one, as a click makes
    // it: Play and the remove button act on the song the user sees chosen.
    connect(m_dblSongs->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, &songs](const QModelIndex &index) {
                // The tooltip shows the full path, which the delegate cuts short in the list.
                m_dblSongs->setToolTip(index.isValid() ? index.data().toString() : QString());
                // The row check skips a change that syncSongChoice made from the model's own row,
                // so a song is not chosen twice.
                if (index.isValid() && index.row() != songs.currentRow()) {
                    songs.setCurrentRow(index.row());
                    m_playlists->chooseSong();
                }
            });
    // The filter belongs to this window. Enter removes the highlighted song, as a double click
    // does.
    m_dblSongs->installEventFilter(new EnterActs(this, [this] {
        if (m_dblSongs->currentIndex().isValid())
            m_playlists->removeSong();
    }));
    connect(m_cmdNew, &QPushButton::clicked, m_playlists.get(), &sequence::Playlists::newPlaylist);
    connect(m_cmdRename, &QPushButton::clicked, m_playlists.get(), &sequence::Playlists::renamePlaylist);
    connect(m_cmdDelete, &QPushButton::clicked, m_playlists.get(), &sequence::Playlists::deletePlaylist);
    connect(m_cmdAddSong, &QPushButton::clicked, m_playlists.get(), &sequence::Playlists::addSong);
    connect(m_cmdDelSong, &QPushButton::clicked, m_playlists.get(), &sequence::Playlists::removeSong);
    connect(m_playlists.get(), &sequence::Playlists::songButtonsEnabledChanged, this, [this](bool on) {
        m_cmdAddSong->setEnabled(on);
        m_cmdDelSong->setEnabled(on);
    });
    connect(m_playlists.get(), &sequence::Playlists::transportChanged, this, &frmPlay::syncTransport);
    // When playback finishes, the sound control tells the playlists.
    connect(m_sound, &SoundControl::playbackFinished, m_playlists.get(), &sequence::Playlists::playbackFinished);
}

// The drive, folder and file lists: a chosen sound file can be added.
void frmPlay::connectFileLists()
{
    connect(m_drvMidi, &QComboBox::activated, this, &frmPlay::driveChanged);
    connect(m_dirMidi, &sequence::FolderList::pathChanged, this, [this](const QString &path) {
        // A new folder refills the file list, which drops any selection, so the file choice is
        // reported again.
        m_filMidi->setPath(path);
        fileSelectionChanged();
    });
    connect(m_filMidi, &QListWidget::itemSelectionChanged, this, &frmPlay::fileSelectionChanged);
    connect(m_filMidi, &QListWidget::itemClicked, this, [this] {
        fileSelectionChanged();
        m_playlists->chooseFile();
    });
    connect(m_filMidi, &QListWidget::itemDoubleClicked, this, [this] {
        fileSelectionChanged();
        m_playlists->addSong();
    });
    // The file the arrow keys highlight is the chosen one, as a click makes it.
    connect(m_filMidi, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *current) {
        fileSelectionChanged();
        if (current && current->isSelected())
            m_playlists->chooseFile();
    });
    m_filMidi->installEventFilter(new EnterActs(this, [this] {
        fileSelectionChanged();
        // Enter adds a song only while a file is selected.
        if (!m_filMidi->fileName().isEmpty())
            m_playlists->addSong();
    }));
    config::installEditorKeys(this, [this] { closeEditor(); });
    connect(m_cmdExit, &QPushButton::clicked, this, &frmPlay::closeEditor);
    // The Help button always shows the window's own topic in the Main help window, whatever has
    // focus.
    connect(m_cmdHelp, &QPushButton::clicked, this, [this] {
        if (m_help && m_help->help)
            m_help->help->help(config::HelpWindow::Main, config::ShowTopic, kPlayTopic);
    });
}

frmPlay::~frmPlay() = default;

void frmPlay::load()
{
    LoadPlacement(this, QStringLiteral("frmPlay"), m_context.workingPath);
    // The sound folder is the process's current directory once the placement is loaded.
    m_soundFolder = QDir::currentPath();
    m_drvMidi->clear();
    int current = -1;
    int longest = -1;
    // Only valid, ready volumes are listed, and each entry keeps its root path as its data.
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        const QString root = volume.rootPath();
        m_drvMidi->addItem(root, root);
        // The drive of a folder is the volume with the longest root it lies in.
        if ((m_soundFolder == root
             || m_soundFolder.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/')))
            && root.size() > longest) {
            longest = int(root.size());
            current = m_drvMidi->count() - 1;
        }
    }
    // When no volume matches, the index stays -1 and nothing is shown as chosen.
    m_drvMidi->setCurrentIndex(current);
    m_dirMidi->setPath(m_soundFolder);
    m_filMidi->setPath(m_soundFolder);
    fileSelectionChanged();
    // The playlists are loaded last, after the file lists are filled.
    m_playlists->load(m_context.databaseName);
}

void frmPlay::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // This runs every time the window becomes the active one.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        activate();
}

void frmPlay::activate()
{
    update();
    // The editor opens on the playlist the show plays, while none is chosen here.
    store::BoundListModel &lists = m_playlists->playlistList();
    // This happens only while no playlist is chosen and the show's setting is above zero. For
    // example, Playlist 3 matches a row whose IdRole text is "3"; if no row matches, nothing is
    // chosen.
    if (lists.boundValue().isEmpty() && m_context.settings.Playlist > 0) {
        const QString showList = QString::number(m_context.settings.Playlist);
        for (int row = 0; row < lists.rowCount(); ++row) {
            if (lists.index(row).data(store::BoundListModel::IdRole).toString() == showList) {
                lists.setBoundValue(showList);
                break;
            }
        }
    }
    if (m_soundFolder.isEmpty())
        m_soundFolder = QDir::currentPath();
    // The current directory belongs to the whole process, so it is set back to this window's sound
    // folder when it differs.
    if (QDir::currentPath() != m_soundFolder)
        QDir::setCurrent(m_soundFolder);
}

void frmPlay::closeEditor()
{
    // The music plays on.
    hide();
    // Hiding skips closeEvent, so nothing is unloaded and the placement is not saved here.
    Q_EMIT editorClosed();
}

void frmPlay::closeEvent(QCloseEvent *event)
{
    // The flag makes the unload and the placement save run once, even if closeEvent comes again.
    if (!m_unloaded) {
        m_unloaded = true;
        m_playlists->unload();
        // The file browser's folder, so it opens there next time.
        UnloadPlacement(this, QStringLiteral("frmPlay"), m_filMidi->path());
    }
    // A close is never refused.
    event->accept();
}

void frmPlay::driveChanged(int index)
{
    const QString root = m_drvMidi->itemData(index).toString();
    // An index without data, such as -1, gives an empty root and changes nothing.
    if (root.isEmpty())
        return;
    // The folder list follows the new current directory, and its pathChanged signal refills the
    // file list.
    QDir::setCurrent(root);
    m_dirMidi->setPath(QDir::currentPath());
}

void frmPlay::fileSelectionChanged()
{
    // The file name is empty while no file is selected.
    m_playlists->setFileSelection(m_filMidi->path(), m_filMidi->fileName());
}

void frmPlay::syncPlaylistChoice()
{
    // The combo box's own change signals are kept quiet while it follows the model.
    const QSignalBlocker block(m_dbcPlaylists);
    m_dbcPlaylists->setCurrentIndex(m_playlists->playlistList().currentRow());
}

void frmPlay::syncSongChoice()
{
    const int row = m_playlists->songList().currentRow();
    // A row of -1 clears the list's current index.
    m_dblSongs->setCurrentIndex(row >= 0 ? m_playlists->songList().index(row) : QModelIndex());
}

void frmPlay::syncTransport(int set)
{
    const sequence::Playlists::Transport &t = m_playlists->transport(set);
    const bool down[] = {t.play, t.pause, t.stop};
    for (int b = 0; b < 3; ++b) {
        QToolButton *button = m_transport[size_t(set)][size_t(b)];
        // Signals are blocked, so mirroring the transport does not act as a press.
        const QSignalBlocker block(button);
        button->setChecked(down[b]);
        button->setEnabled(t.enabled);
    }
}
