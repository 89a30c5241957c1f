// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileListModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>

namespace library {

// The generation counter lives in shared memory so that a worker task can still read it after this
// model is destroyed.
FileListModel::FileListModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_generation(std::make_shared<std::atomic<quint64>>(0))
{ }

FileListModel::~FileListModel()
{
    // A read still running finds its generation gone stale and drops its list.
    ++*m_generation;
}

QStringList FileListModel::listFolder(const QString &folder, const QStringList &patterns)
{
    // Name filters of QDir compare without regard to case unless asked to.
    QStringList names = QDir(folder).entryList(patterns, QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    // QDir is asked not to sort; this sort ignores letter case. Names that differ only in case
    // compare equal, so their order between each other is not fixed.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

void FileListModel::setFolder(const QString &folder, const QStringList &patterns)
{
    // The generation is bumped before anything else, so every read already running becomes stale.
    const quint64 generation = ++*m_generation;
    m_folder = folder;
    m_loaded = false;
    // The old list is emptied at once and isLoaded stays false until this read delivers.
    beginResetModel();
    m_files.clear();
    endResetModel();

    // The QPointer notices if the model has been deleted, and the copied shared_ptr keeps the
    // counter alive for both lambdas.
    QPointer<FileListModel> self(this);
    auto current = m_generation;
    QThreadPool::globalInstance()->start([self, current, generation, folder, patterns] {
        QStringList names = listFolder(folder, patterns);
        // A stale read is checked on the worker so it never posts its list.
        if (*current != generation)
            return;
        // The queued call on the application object runs the inner lambda on the main thread. The
        // generation is checked again there because a newer setFolder may have started while the
        // call waited.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, current, generation, folder, names = std::move(names)]() mutable {
                if (!self || *current != generation)
                    return;
                self->beginResetModel();
                self->m_files = std::move(names);
                self->m_loaded = true;
                self->endResetModel();
                Q_EMIT self->loaded(folder);
            },
            Qt::QueuedConnection);
    });
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_files.size());
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    // A row past the end of the list yields an empty QVariant.
    if (!index.isValid() || index.row() >= m_files.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_files.at(index.row());
    return {};
}

} // namespace library
