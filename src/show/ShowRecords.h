// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <vector>

namespace show {

// What the show needs of an open query: a cursor that moves, counts and finds
// by identifier, and reads fields of the current record. The window adapts the
// store's record sets to it; tests use a plain table.
class Records
{
public:
    virtual ~Records() = default;
    virtual void moveFirst() = 0;
    virtual void moveLast() = 0;
    virtual void moveNext() = 0;
    virtual void move(int n) = 0;
    virtual bool bof() const = 0;
    virtual bool eof() const = 0;
    virtual int recordCount() const = 0;
    // Finds the first record matching an "ID =" style criterion; on no match
    // the cursor stays where it was and the answer is false.
    virtual bool findFirst(const QString &criterion) = 0;
    // Re-runs the query; the current record becomes the first.
    virtual void refresh() = 0;
    // False when the query could not be opened (the file was locked or
    // unreadable); the show then tries again on later ticks.
    virtual bool isOpen() const { return true; }
    // A null QVariant when the field has no value or there is no current record.
    virtual QVariant field(const QString &name) const = 0;
    virtual QByteArray blob(const QString &name) const = 0;
    // True when the last blob read could not reach the database (its server
    // went away, say): the value is unknown, not empty.
    virtual bool lastReadFailed() const { return false; }
    // The `ID` of every record, in the query's order. The cursor may move.
    virtual std::vector<qint64> ids()
    {
        std::vector<qint64> out;
        for (moveFirst(); !eof(); moveNext())
            out.push_back(field(QStringLiteral("ID")).toLongLong());
        return out;
    }
};

} // namespace show
