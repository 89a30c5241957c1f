// SPDX-License-Identifier: GPL-3.0-or-later
#include "IniDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLockFile>
#include <QSaveFile>

namespace {

bool sameName(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

bool hasLineBreakOrNul(const QString &s)
{
    for (QChar c : s) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.unicode() == 0)
            return true;
    }
    return false;
}

bool readLimited(const QString &path, QByteArray *out, bool *tooLarge)
{
    QFile f(path);
    *tooLarge = false;
    if (!f.exists()) {
        out->clear();
        return true;
    }
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *out = f.read(IniDocument::kMaxFileSize);
    *tooLarge = !f.atEnd();
    return true;
}

} // namespace

IniDocument::Line IniDocument::parseLine(const QString &text)
{
    Line line;
    line.text = text;
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1Char('['))) {
        const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
        line.kind = Kind::Section;
        line.name = (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
        return line;
    }
    if (trimmed.startsWith(QLatin1Char(';')))
        return line;
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq < 0)
        return line;
    const QString key = text.left(eq).trimmed();
    if (key.isEmpty())
        return line;
    line.kind = Kind::Key;
    line.name = key;
    line.valueStart = eq + 1;
    return line;
}

IniDocument IniDocument::fromBytes(const QByteArray &bytes)
{
    IniDocument doc;
    // Invalid UTF-8 becomes replacement characters: garbage reads as garbage
    // lines, never as a failure.
    const QString text = QString::fromUtf8(bytes);
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    doc.m_lines.reserve(lines.size());
    for (QString &l : lines) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        doc.m_lines.append(parseLine(l));
    }
    return doc;
}

IniDocument IniDocument::fromFile(const QString &path)
{
    QByteArray bytes;
    bool tooLarge = false;
    if (!readLimited(path, &bytes, &tooLarge))
        return {};
    return fromBytes(bytes);
}

QByteArray IniDocument::toBytes() const
{
    QString out;
    for (const Line &l : m_lines) {
        out += l.text;
        out += QLatin1Char('\n');
    }
    return out.toUtf8();
}

qsizetype IniDocument::findSection(const QString &section) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Kind::Section && sameName(m_lines[i].name, section))
            return i;
    }
    return -1;
}

std::optional<QString> IniDocument::rawValue(const QString &section, const QString &key) const
{
    const qsizetype s = findSection(section);
    if (s < 0)
        return std::nullopt;
    for (qsizetype i = s + 1; i < m_lines.size(); ++i) {
        const Line &l = m_lines[i];
        if (l.kind == Kind::Section)
            break;
        if (l.kind == Kind::Key && sameName(l.name, key))
            return l.text.mid(l.valueStart);
    }
    return std::nullopt;
}

void IniDocument::setRawValue(const QString &section, const QString &key, const QString &raw)
{
    const qsizetype s = findSection(section);
    if (s < 0) {
        if (!m_lines.isEmpty() && !m_lines.last().text.trimmed().isEmpty())
            m_lines.append(parseLine(QString()));
        m_lines.append(parseLine(QLatin1Char('[') + section + QLatin1Char(']')));
        m_lines.append(parseLine(key + QLatin1Char('=') + raw));
        return;
    }
    qsizetype insertAt = s + 1;
    for (qsizetype i = s + 1; i < m_lines.size(); ++i) {
        Line &l = m_lines[i];
        if (l.kind == Kind::Section)
            break;
        if (l.kind == Kind::Key && sameName(l.name, key)) {
            // Keep the key as it was spelled in the file.
            l = parseLine(l.text.left(l.valueStart) + raw);
            return;
        }
        if (!l.text.trimmed().isEmpty())
            insertAt = i + 1;
    }
    m_lines.insert(insertAt, parseLine(key + QLatin1Char('=') + raw));
}

bool IniDocument::isValidSectionName(const QString &name)
{
    return !name.isEmpty() && name == name.trimmed() && !name.contains(QLatin1Char(']'))
        && !hasLineBreakOrNul(name);
}

bool IniDocument::isValidKeyName(const QString &name)
{
    return !name.isEmpty() && name == name.trimmed() && !name.contains(QLatin1Char('='))
        && !name.startsWith(QLatin1Char('[')) && !name.startsWith(QLatin1Char(';'))
        && !hasLineBreakOrNul(name);
}

// Waits up to 10 s for the file's write lock. A lock left by a writer that
// died holds its process number and QLockFile sees it is stale; but a writer
// killed between creating the lock and naming itself in it leaves an empty
// lock that would block every later write until the lock's age ran out. Such
// a nameless lock, older than any live writer would leave it, is removed.
static bool takeWriteLock(QLockFile &lock, const QString &lockPath)
{
    QElapsedTimer waited;
    waited.start();
    while (!lock.tryLock(100)) {
        if (lock.error() != QLockFile::LockFailedError)
            return false;
        qint64 pid = 0;
        QString host, app;
        const QFileInfo held(lockPath);
        if (!lock.getLockInfo(&pid, &host, &app) && held.exists()
            && held.lastModified().msecsTo(QDateTime::currentDateTime()) > 2000
            && lock.removeStaleLockFile()) {
            continue;
        }
        if (waited.elapsed() > 10000)
            return false;
    }
    return true;
}

bool updateIniFile(const QString &path, const std::function<bool(IniDocument &)> &change)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    const QString lockPath = path + QStringLiteral(".lock");
    QLockFile lock(lockPath);
    if (!takeWriteLock(lock, lockPath))
        return false;

    QByteArray bytes;
    bool tooLarge = false;
    if (!readLimited(path, &bytes, &tooLarge) || tooLarge)
        return false;
    IniDocument doc = IniDocument::fromBytes(bytes);
    if (!change(doc))
        return false;

    const bool isNew = !info.exists();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (isNew)
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray data = doc.toBytes();
    if (out.write(data) != data.size())
        return false;
    return out.commit();
}
