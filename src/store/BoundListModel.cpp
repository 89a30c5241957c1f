// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoundListModel.h"

#include "DataSource.h"

namespace store {

BoundListModel::BoundListModel(DataSource *source, QObject *parent)
    : QAbstractListModel(parent)
    , m_source(source)
{ }

int BoundListModel::rowCount(const QModelIndex &parent) const
{
    // Rows exist only at the top level; any valid parent has none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant BoundListModel::data(const QModelIndex &index, int role) const
{
    // A negative row is already ruled out by isValid; the size check guards an index that outlived
    // a reload.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    if (role == Qt::DisplayRole)
        return row.text;
    if (role == IdRole)
        return row.id;
    return {};
}

void BoundListModel::reload()
{
    // Read before the reset, since boundValue looks up m_rows, which is cleared next.
    const QString chosen = boundValue();
    beginResetModel();
    m_rows.clear();
    m_current = -1;
    if (m_source) {
        const RecordSet &rs = m_source->recordset();
        const QString shown = rs.hasField(QStringLiteral("Name")) ? QStringLiteral("Name") : QStringLiteral("FileName");
        const int n = rs.recordCount();
        m_rows.reserve(n);
        for (int i = 0; i < n; ++i) {
            const QVariant id = rs.valueAt(i, QStringLiteral("ID"));
            // A null ID becomes "", which never matches, since an empty chosen value is skipped.
            m_rows.append({id.isNull() ? QString() : id.toString(), rs.valueAt(i, shown).toString()});
            if (!chosen.isEmpty() && m_rows.last().id == chosen)
                m_current = i;
        }
    }
    endResetModel();
}

QString BoundListModel::boundValue() const
{
    return m_current >= 0 && m_current < m_rows.size() ? m_rows.at(m_current).id : QString();
}

void BoundListModel::setBoundValue(const QString &id)
{
    // Starts from none, so an empty or unknown ID leaves nothing chosen; the signal is emitted
    // even when the choice did not change.
    m_current = -1;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (!id.isEmpty() && m_rows.at(i).id == id) {
            m_current = i;
            break;
        }
    }
    Q_EMIT boundValueChanged(boundValue());
}

void BoundListModel::setCurrentRow(int row)
{
    // An out-of-range row, such as 5 in a 3-row list, chooses none.
    m_current = row >= 0 && row < m_rows.size() ? row : -1;
    Q_EMIT boundValueChanged(boundValue());
}

QString BoundListModel::textAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).text : QString();
}

} // namespace store
