// SPDX-License-Identifier: GPL-3.0-or-later
#include "Copy.h"

#include "Database.h"
#include "Engine.h"
#include "Schema.h"

namespace store {

namespace {

// Rows are moved a slice at a time, so a library of large pictures never
// sits in memory whole.
constexpr int Slice = 256;

QByteArray quoted(const QString &name)
{
    // Names go into the SQL text in double quotes, as identifiers.
    return '"' + name.toUtf8() + '"';
}

struct Table
{
    QString name;
    QByteArray columns; // quoted, comma separated, key first
    // The first of the columns, used to order and page the rows.
    QByteArray key;
    int count = 0;
};

bool describe(detail::Connection &conn, const QString &name, Table *t, QString *error)
{
    const auto found = conn.tableName(name);
    if (!found) {
        *error = QStringLiteral("no table %1").arg(name);
        return false;
    }
    t->name = *found;
    const auto cols = conn.columns(*found);
    // Named by the fields of this program's schema, so both sides agree on
    // the order whatever order the tables were made in.
    QStringList names;
    for (const detail::ColumnInfo &c : cols)
        names << c.name;
    // ID goes first, matched without case, then the rest alphabetically without case: Name, id,
    // File become "id", "File", "Name".
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        if ((a.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            != (b.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0))
            return a.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0;
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    t->columns.clear();
    for (const QString &n : names)
        t->columns += (t->columns.isEmpty() ? "" : ", ") + quoted(n);
    // The key is the first name, so ID when the table has one.
    t->key = quoted(names.value(0));
    return true;
}

Status count(detail::Connection &conn, const Table &t, qint64 *n)
{
    detail::Rows rows;
    // On a failed query or no result row the count is 0; the status is returned as well.
    const Status s = conn.run("SELECT COUNT(*) FROM " + quoted(t.name), {}, &rows);
    *n = ok(s) && rows.count() ? rows.at(0, 0).toLongLong() : 0;
    return s;
}

Status slice(detail::Connection &conn, const Table &t, const QVariant &after, detail::Rows *rows)
{
    // Pages by key: the first slice starts at the beginning, and each later one takes keys above
    // the last key seen, 256 at most in key order, so while keys are unique no row is skipped or
    // read twice.
    const QByteArray sql = "SELECT " + t.columns + " FROM " + quoted(t.name)
        + (after.isValid() ? " WHERE " + t.key + " > ?1" : QByteArray()) + " ORDER BY " + t.key + " LIMIT "
        + QByteArray::number(Slice);
    return conn.run(sql, after.isValid() ? std::vector<QVariant>{after} : std::vector<QVariant>{}, rows);
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    // Two nulls match; a null against a value does not.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    // Integers are compared as numbers, so 5 stored as an integer matches "5" stored as text;
    // anything else is compared as text.
    if (a.typeId() == QMetaType::LongLong || b.typeId() == QMetaType::LongLong)
        return a.toLongLong() == b.toLongLong();
    return a.toString() == b.toString();
}

bool compare(detail::Connection &a, detail::Connection &b, QString *difference)
{
    for (const QString &name : tableNames()) {
        Table ta, tb;
        if (!describe(a, name, &ta, difference) || !describe(b, name, &tb, difference))
            return false;
        // Both column lists are sorted the same way, so only the case of the names may differ.
        if (ta.columns.toLower() != tb.columns.toLower()) {
            *difference = QStringLiteral("%1: the fields differ").arg(name);
            return false;
        }
        qint64 na = 0, nb = 0;
        count(a, ta, &na);
        count(b, tb, &nb);
        if (na != nb) {
            *difference = QStringLiteral("%1: %2 rows against %3").arg(name).arg(na).arg(nb);
            return false;
        }
        // Both sides are paged with the first side's last key; with equal counts and matching rows
        // the two stay in step.
        QVariant after;
        for (;;) {
            detail::Rows ra, rb;
            if (!ok(slice(a, ta, after, &ra)) || !ok(slice(b, tb, after, &rb))) {
                *difference = QStringLiteral("%1: cannot be read: %2 %3").arg(name, a.lastError(), b.lastError());
                return false;
            }
            // A short slice on one side only means the rows differ even though the counts agreed.
            if (ra.values.size() != rb.values.size()) {
                *difference = QStringLiteral("%1: the rows differ").arg(name);
                return false;
            }
            for (size_t i = 0; i < ra.values.size(); ++i) {
                // The flat value index divided by the column count gives the row within the slice,
                // whose first column is the key: with 4 columns, i = 9 is row 2.
                if (!sameValue(ra.values[i], rb.values[i])) {
                    *difference = QStringLiteral("%1: row ID %2 differs")
                                      .arg(name)
                                      .arg(ra.at(int(i) / ra.columns, 0).toLongLong());
                    return false;
                }
            }
            // A slice shorter than 256 is the last; a table of exactly 256 rows costs one more,
            // empty, slice.
            if (ra.count() < Slice)
                break;
            after = ra.at(ra.count() - 1, 0);
        }
    }
    return true;
}

} // namespace

bool sameLibrary(const QString &a, const QString &b, QString *difference)
{
    // A caller may pass no difference string; the messages then go to this local one.
    QString local;
    QString &diff = difference ? *difference : local;
    Status s;
    const auto ca = detail::connect(a, BusyTimeoutMs, &s, &diff);
    if (!ca)
        return false;
    const auto cb = detail::connect(b, BusyTimeoutMs, &s, &diff);
    if (!cb)
        return false;
    return compare(*ca, *cb, &diff);
}

CopyResult copyLibrary(const QString &from, const QString &to,
                       const std::function<void(const QString &, qint64, qint64)> &progress)
{
    CopyResult r;
    auto source = detail::connect(from, BusyTimeoutMs, &r.status, &r.message);
    if (!source) {
        r.message = QStringLiteral("%1: %2").arg(displayName(from), r.message);
        return r;
    }
    // Only a database that is not on a server is given the schema here; a server database without
    // the tables fails in describe below.
    if (!isServerDatabase(to)) {
        r.status = ensureSchema(to);
        if (!ok(r.status)) {
            r.message = QStringLiteral("%1: %2").arg(displayName(to), statusText(r.status));
            return r;
        }
    }
    auto target = detail::connect(to, BusyTimeoutMs, &r.status, &r.message);
    if (!target) {
        r.message = QStringLiteral("%1: %2").arg(displayName(to), r.message);
        return r;
    }
    if (!target->writable()) {
        r.status = Status::ReadOnly;
        r.message = QStringLiteral("%1 was made by a newer version of Orvane").arg(displayName(to));
        return r;
    }
    std::vector<Table> tables;
    for (const QString &name : tableNames()) {
        Table t;
        if (!describe(*source, name, &t, &r.message)) {
            r.status = Status::NotADatabase;
            r.message = QStringLiteral("%1: %2").arg(displayName(from), r.message);
            return r;
        }
        Table dest;
        if (!describe(*target, name, &dest, &r.message)) {
            r.status = Status::NotADatabase;
            r.message = QStringLiteral("%1: %2").arg(displayName(to), r.message);
            return r;
        }
        // Every table of the target must be empty, and all tables are checked before anything is
        // written.
        qint64 there = 0;
        count(*target, dest, &there);
        if (there > 0) {
            r.status = Status::InvalidArgument;
            r.message = QStringLiteral("%1 is not empty (%2 holds %3 rows): copy into an empty database")
                            .arg(displayName(to), dest.name)
                            .arg(there);
            return r;
        }
        // The insert uses the source's column order and key, so the source values line up with the
        // target columns by name.
        dest.columns = t.columns;
        tables.push_back(dest);
        tables.back().key = t.key;
    }

    // All tables go in one transaction: any failure rolls back, leaving the target as empty as it
    // was checked to be.
    r.status = target->begin();
    for (size_t ti = 0; ti < tables.size() && ok(r.status); ++ti) {
        Table from_ = tables[ti];
        // The source may spell the table name differently; describe already found it there, so the
        // lookup has a value.
        from_.name = *source->tableName(tableNames()[int(ti)]);
        const Table &dest = tables[ti];
        qint64 total = 0;
        count(*source, from_, &total);
        // One numbered placeholder per column: three columns give "?1, ?2, ?3".
        const int width = int(dest.columns.count(',')) + 1;
        QByteArray marks;
        for (int i = 1; i <= width; ++i)
            marks += (i > 1 ? ", ?" : "?") + QByteArray::number(i);
        const QByteArray insert = "INSERT INTO " + quoted(dest.name) + " (" + dest.columns + ") VALUES (" + marks + ")";
        QVariant after;
        qint64 done = 0;
        while (ok(r.status)) {
            detail::Rows rows;
            r.status = slice(*source, from_, after, &rows);
            if (!ok(r.status)) {
                r.message = QStringLiteral("%1: %2").arg(displayName(from), source->lastError());
                break;
            }
            // Rows go in one at a time; the values of row r are the flat range from r*width to
            // (r+1)*width.
            for (int row = 0; row < rows.count() && ok(r.status); ++row) {
                std::vector<QVariant> values(rows.values.begin() + qsizetype(row) * width,
                                             rows.values.begin() + qsizetype(row + 1) * width);
                r.status = target->run(insert, values);
                if (!ok(r.status))
                    r.message = QStringLiteral("%1: %2").arg(displayName(to), target->lastError());
            }
            done += rows.count();
            // Progress is reported after each slice, with the rows done so far and the source's
            // count.
            if (progress)
                progress(dest.name, done, total);
            if (rows.count() < Slice)
                break;
            after = rows.at(rows.count() - 1, 0);
        }
        r.rows += done;
    }
    if (ok(r.status)) {
        r.status = target->commit();
        if (!ok(r.status))
            r.message = QStringLiteral("%1: %2").arg(displayName(to), target->lastError());
    }
    if (!ok(r.status)) {
        target->rollback();
        return r;
    }
    QString difference;
    // After the commit the copy is read back and compared with its source; a difference is
    // reported as SqlError, and the committed rows stay.
    if (!compare(*source, *target, &difference)) {
        r.status = Status::SqlError;
        r.message = QStringLiteral("the copy differs from its source: %1").arg(difference);
    }
    return r;
}

} // namespace store
