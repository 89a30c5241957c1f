// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QVector>

namespace store {

class DataSource;

// The rows of a data-bound list or combo: shows `Name` (or `FileName` when
// the source has no `Name`), bound to `ID`. Reading the rows does not move
// the source's cursor. The bound value is the chosen row's ID as text, ""
// when nothing is chosen.
class BoundListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int IdRole = Qt::UserRole;

    explicit BoundListModel(DataSource *source, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Re-reads the rows from the source's record set; the chosen row stays
    // chosen when its ID is still there.
    void reload();

    QString boundValue() const;
    // Chooses the row with that ID (none when there is no such row) and
    // emits boundValueChanged.
    void setBoundValue(const QString &id);
    // The chosen row, -1 for none; choosing a row emits boundValueChanged.
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    QString textAt(int row) const;

Q_SIGNALS:
    void boundValueChanged(const QString &value);

private:
    struct Row
    {
        QString id;
        QString text;
    };
    DataSource *m_source;
    QVector<Row> m_rows;
    int m_current = -1;
};

} // namespace store
