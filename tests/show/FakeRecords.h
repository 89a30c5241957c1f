// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "show/ShowRecords.h"

#include <QMap>
#include <QSet>
#include <QRegularExpression>
#include <QVector>

// A query result held in memory: rows of named fields, a cursor that may
// stand before the first (-1) or after the last (size) row.
class FakeRecords : public show::Records
{
public:
    using Row = QMap<QString, QVariant>;
    // Takes the rows by move; the cursor starts on row 0 and the records start open.
    explicit FakeRecords(QVector<Row> rows = {})
        : m_rows(std::move(rows))
    { }

    // Rows with IDs 1 to count, each also holding extraField set to extra when a field name is
    // given, e.g. ids(2, "Title", "x") gives {ID 1, Title x} and {ID 2, Title x}.
    static FakeRecords ids(int count, const QString &extraField = {}, const QVariant &extra = {})
    {
        QVector<Row> rows;
        for (int i = 0; i < count; ++i) {
            Row r{{QStringLiteral("ID"), i + 1}};
            if (!extraField.isEmpty())
                r.insert(extraField, extra);
            rows.append(r);
        }
        return FakeRecords(rows);
    }

    void moveFirst() override { m_pos = 0; }
    // On no rows this leaves the cursor at -1, before the first.
    void moveLast() override { m_pos = int(m_rows.size()) - 1; }
    void moveNext() override { m_pos = std::min<int>(m_pos + 1, int(m_rows.size())); }
    // The clamp keeps the cursor between -1 and size, so a long move lands on a boundary rather
    // than beyond it.
    void move(int n) override { m_pos = std::clamp<int>(m_pos + n, -1, int(m_rows.size())); }
    // Closed or empty records read as both bof and eof.
    bool bof() const override { return !m_open || m_rows.isEmpty() || m_pos < 0; }
    bool eof() const override { return !m_open || m_rows.isEmpty() || m_pos >= int(m_rows.size()); }
    int recordCount() const override { return m_open ? int(m_rows.size()) : 0; }
    bool findFirst(const QString &criterion) override
    {
        ++finds;
        lastCriterion = criterion;
        // Only "ID = n" criteria are understood; any other string returns false with the cursor
        // unmoved, though finds and lastCriterion still record it.
        static const QRegularExpression re(QStringLiteral("^ID\\s*=\\s*(-?\\d+)$"));
        const auto m = re.match(criterion);
        if (!m.hasMatch())
            return false;
        for (int i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].value(QStringLiteral("ID")).toLongLong() == m.captured(1).toLongLong()) {
                m_pos = i;
                return true;
            }
        }
        return false;
    }
    // Rewinds to row 0 and opens again unless locked, in which case the records stay closed:
    // recordCount is 0 and bof and eof are true.
    void refresh() override
    {
        m_pos = 0;
        m_open = !locked;
        ++refreshes;
    }
    bool isOpen() const override { return m_open; }
    QVariant field(const QString &name) const override { return current() ? current()->value(name) : QVariant(); }
    QByteArray blob(const QString &name) const override
    {
        // Counts every read; for an ID listed in unreadable it returns an empty array and sets the
        // flag lastReadFailed reports until the next blob call.
        ++blobReads;
        m_readFailed = current() && unreadable.contains(current()->value(QStringLiteral("ID")).toLongLong());
        return current() && !m_readFailed ? current()->value(name).toByteArray() : QByteArray();
    }
    bool lastReadFailed() const override { return m_readFailed; }

    int position() const { return m_pos; }
    void setPosition(int p) { m_pos = p; }
    QVector<Row> &rows() { return m_rows; }

    int finds = 0;
    int refreshes = 0;
    mutable int blobReads = 0;
    // While set, a refresh fails as on a file another process holds locked.
    bool locked = false;
    // Records whose blobs cannot be read, as on a server that went away.
    QSet<qint64> unreadable;
    QString lastCriterion;

private:
    // Null whenever the cursor is off the rows, so field gives an empty QVariant there.
    const Row *current() const { return bof() || eof() ? nullptr : &m_rows[m_pos]; }
    QVector<Row> m_rows;
    int m_pos = 0;
    bool m_open = true;
    mutable bool m_readFailed = false;
};
