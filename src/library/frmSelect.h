// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>

class FxImage;
class FxLabel;
class QCheckBox;
class QComboBox;
class QFileSystemModel;
namespace library {
class FileListModel;
}
class QLineEdit;
class QListView;
class QPushButton;
class QTreeView;
struct AppContext;
namespace config {
struct HelpContext;
}

// The image file chooser: a drive (the mounted volumes and the home
// folder), a folder, a file type and a file, with an optional preview.
// Callers show it modally and then read chosenPath(): the absolute path of
// an existing file, "" when the user cancelled. The process's current
// folder is never changed. Closing only hides it, so it keeps its folder,
// type and name for the next use.
class frmSelect : public QDialog
{
    Q_OBJECT
public:
    explicit frmSelect(AppContext &context, config::HelpContext &help, QWidget *parent = nullptr);
    ~frmSelect() override;

    // The chosen file's absolute path; "" after Cancel.
    QString chosenPath() const;
    // The folder the lists show.
    QString folder() const { return m_folder; }
    // Opens a folder (the drive follows). False, with the window's message,
    // when it cannot be entered.
    bool setFolder(const QString &path);
    // Chooses an entry of the type list (0 "Bitmap (*.bmp)" .. 5 "All (*.*)").
    void setTypeIndex(int index);
    // Number of files the file list shows (for checks and measurements).
    int fileCount() const;
    // True once the file list has read the folder it shows.
    bool folderLoaded() const { return m_loaded; }

    static constexpr int WindowTopic = 1059;

Q_SIGNALS:
    // The file list has read its folder.
    void folderShown();

public Q_SLOTS:
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    // Unload (the settings dialog closes every window): the placement is kept.
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void buildModels();
    void layOut();
    void connectSignals();
    void installHelp();
    void fillDrives();
    void driveChosen(int index);
    void folderChosen(const QString &path);
    void showFolderInTree();
    void typeChosen(int index);
    void fileClicked(const QString &name);
    void nameEdited(const QString &text);
    void previewFile();
    void updateOk();
    QString typedPath() const;

    AppContext &m_ctx;
    config::HelpContext &m_help;
    QFileSystemModel *m_dirs = nullptr;
    library::FileListModel *m_files = nullptr;
    QStringList m_patterns{QStringLiteral("*.bmp")};
    QString m_folder;
    QString m_chosen;
    quint64 m_previewRequest = 0;
    bool m_placed = false;
    bool m_loaded = false;
    bool m_settingFolder = false;

    std::array<FxLabel *, 4> lblMisc{};
    QLineEdit *txtName = nullptr;
    QListView *fbxImage = nullptr;
    QComboBox *cboType = nullptr;
    FxLabel *lblPath = nullptr;
    QTreeView *dirFolder = nullptr;
    QComboBox *drvDrive = nullptr;
    FxImage *fxPreview = nullptr;
    QCheckBox *chkPreview = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdHelp = nullptr;
};
