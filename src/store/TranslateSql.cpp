// SPDX-License-Identifier: GPL-3.0-or-later
// Built into the program and into orvane-pg.so, which both read the
// program's SQL.
#include "Database.h"

#include <QRegularExpression>

namespace store {

QString translateSql(const QString &sql)
{
    // Jet allowed a column list in DELETE; SQLite reads none.
    static const QRegularExpression deleteStar(QStringLiteral("^(\\s*DELETE)\\s+\\*\\s+(FROM\\b)"),
                                               QRegularExpression::CaseInsensitiveOption);
    QString out = sql;
    out.replace(deleteStar, QStringLiteral("\\1 \\2"));
    return out;
}

} // namespace store
