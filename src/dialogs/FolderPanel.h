// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "folders/FolderScanner.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

struct AppContext;
class GeneralTab;
class QWidget;

namespace store {
class BoundListModel;
}
namespace folders {
class Indexing;
}

// Texts the folder controls show.
namespace foldertexts {
// "Reading pictures… 12,345"
QString reading(qint64 pictures);
// What the chosen folder collection holds and what went wrong reading it.
QString status(const folders::FolderRow &row, const std::optional<folders::ScanResult> &last);
// The number of pictures beside a folder collection's name.
QString count(qint64 pictures);
} // namespace foldertexts

// The settings dialog's folder collections: "Add Folder…" with the desktop's
// folder dialog, "Include subfolders", "Remove Folder", the number of
// pictures of each, and the reading of folders with its progress and cancel.
// The folders are read on the indexing thread; this only shows its reports.
class FolderPanel : public QObject
{
    Q_OBJECT
public:
    FolderPanel(AppContext &context, GeneralTab &tab, store::BoundListModel &collections, QWidget *window,
                folders::Indexing &indexing);

    // Reads the folder rows and their counts again (the dialog's activation).
    void reload();
    // Brings every folder collection in step (the dialog's start).
    void readAll();
    // "Add Folder…": the folder dialog, then addFolder.
    void chooseAndAdd();
    // Adds a folder collection for `path` and reads it; false when it was
    // refused (a message says why).
    bool addFolder(const QString &path);
    // "Remove Folder": asks, then removes the chosen folder collection.
    void removeChosen();

    const std::vector<folders::FolderRow> &folderRows() const { return m_rows; }
    // The folder row of a collection ID given as text, if it is one.
    const folders::FolderRow *folderOf(const QString &collectionId) const;
    // The picture count shown for a collection ID ("" for others).
    QString countText(const QString &collectionId) const;

    // Asks for a folder; the Qt file dialog by default. Tests stand in.
    std::function<QString(QWidget *parent)> chooseFolder;

Q_SIGNALS:
    // The collections changed: the dialog reads its list again and chooses
    // the collection with this ID ("" keeps its choice).
    void collectionsChanged(const QString &choose);

private:
    void showChosen();
    void passStarted(qint64 folderId, int collection);
    void progress(qint64 folderId, int collection, qint64 pictures);
    void passFinished(const folders::ScanResult &result);
    void folderRemoved(qint64 folderId, bool removed);
    void idle();
    folders::FolderRow *row(qint64 folderId);

    AppContext &m_ctx;
    GeneralTab &m_tab;
    store::BoundListModel &m_collections;
    QPointer<QWidget> m_window;
    folders::Indexing &m_indexing;
    std::vector<folders::FolderRow> m_rows;
    QHash<qint64, folders::ScanResult> m_results;
    // Folders the user added in this dialog: a pass that cannot read them
    // says so in a box; the others only in the status line.
    QList<qint64> m_added;
    bool m_collectionsNew = false;
};
