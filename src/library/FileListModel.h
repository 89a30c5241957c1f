// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <QStringList>

#include <atomic>
#include <memory>

namespace library {

// The image chooser's file list: the plain files of one folder whose names
// match the patterns, without regard to letter case, sorted by name. The
// folder is read on a worker thread and the list arrives in one piece, so a
// folder of thousands of files never holds up the window.
class FileListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit FileListModel(QObject *parent = nullptr);
    ~FileListModel() override;

    // Reads `folder` again with `patterns` ("*.bmp"); an older read still
    // running is dropped when it ends.
    void setFolder(const QString &folder, const QStringList &patterns);
    QString folder() const { return m_folder; }
    bool isLoaded() const { return m_loaded; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QString fileName(int row) const { return m_files.value(row); }

    // The matching names of a folder, sorted; what the worker runs.
    static QStringList listFolder(const QString &folder, const QStringList &patterns);

Q_SIGNALS:
    void loaded(const QString &folder);

private:
    QString m_folder;
    QStringList m_files;
    bool m_loaded = false;
    std::shared_ptr<std::atomic<quint64>> m_generation;
};

} // namespace library
