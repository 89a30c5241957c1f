// SPDX-License-Identifier: GPL-3.0-or-later
#include "IniDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLockFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <sys/stat.h>
#include <unistd.h>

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
    const QFileInfo info(path);
    if (!info.exists()) {
        out->clear();
        return !info.isSymLink();
    }
    // A pipe or a device would block the read or never end.
    if (!info.isFile())
        return false;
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

namespace {

QString decodeLine(const QByteArray &raw)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(raw);
    // A hand-edited file in a legacy encoding: its bytes still read as text.
    if (utf8.hasError())
        text = QString::fromLatin1(raw);
    return text;
}

// Blank, comment, section or key line, with no control bytes but tabs.
bool isSettingsLine(const QByteArray &raw, const QString &text, bool isKeyOrSection)
{
    for (char c : raw) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\t') || u == 0x7f)
            return false;
    }
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
        return true;
    if (trimmed.startsWith(QLatin1Char('[')))
        return trimmed.endsWith(QLatin1Char(']'));
    return isKeyOrSection;
}

} // namespace

IniDocument IniDocument::fromBytes(const QByteArray &bytes)
{
    IniDocument doc;
    QByteArrayView rest(bytes);
    if (rest.startsWith("\xEF\xBB\xBF")) {
        doc.m_bom = QByteArray("\xEF\xBB\xBF");
        rest = rest.sliced(3);
    }
    bool lineEndKnown = false;
    while (!rest.isEmpty()) {
        const qsizetype nl = rest.indexOf('\n');
        Line line;
        QByteArrayView raw = nl < 0 ? rest : rest.first(nl);
        if (nl >= 0) {
            const bool crlf = raw.endsWith('\r');
            if (crlf)
                raw.chop(1);
            line.end = crlf ? QByteArray("\r\n") : QByteArray("\n");
            if (!lineEndKnown) {
                doc.m_lineEnd = line.end;
                lineEndKnown = true;
            }
        }
        const QByteArray rawBytes = raw.toByteArray();
        const Line parsed = parseLine(decodeLine(rawBytes));
        line.text = parsed.text;
        line.kind = parsed.kind;
        line.name = parsed.name;
        line.valueStart = parsed.valueStart;
        line.raw = rawBytes;
        if (!isSettingsLine(line.raw, line.text, line.kind != Kind::Other))
            doc.m_onlySettings = false;
        doc.m_lines.append(line);
        rest = nl < 0 ? QByteArrayView() : rest.sliced(nl + 1);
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
    QByteArray out = m_bom;
    for (const Line &l : m_lines) {
        out += l.raw;
        out += l.end;
    }
    return out;
}

IniDocument::Line IniDocument::newLine(const QString &text) const
{
    Line line = parseLine(text);
    line.raw = text.toUtf8();
    line.end = m_lineEnd;
    return line;
}

// A file whose last line has no line end gets one before a line follows it.
void IniDocument::endLastLine()
{
    if (!m_lines.isEmpty() && m_lines.last().end.isEmpty())
        m_lines.last().end = m_lineEnd;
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
        endLastLine();
        if (!m_lines.isEmpty() && !m_lines.last().text.trimmed().isEmpty())
            m_lines.append(newLine(QString()));
        m_lines.append(newLine(QLatin1Char('[') + section + QLatin1Char(']')));
        m_lines.append(newLine(key + QLatin1Char('=') + raw));
        return;
    }
    qsizetype insertAt = s + 1;
    for (qsizetype i = s + 1; i < m_lines.size(); ++i) {
        Line &l = m_lines[i];
        if (l.kind == Kind::Section)
            break;
        if (l.kind == Kind::Key && sameName(l.name, key)) {
            // Keep the key as it was spelled in the file, and the line's end.
            const QByteArray end = l.end;
            l = newLine(l.text.left(l.valueStart) + raw);
            l.end = end;
            return;
        }
        if (!l.text.trimmed().isEmpty())
            insertAt = i + 1;
    }
    if (insertAt == m_lines.size())
        endLastLine();
    m_lines.insert(insertAt, newLine(key + QLatin1Char('=') + raw));
}

bool IniDocument::isValidSectionName(const QString &name)
{
    return !name.isEmpty() && name == name.trimmed() && !name.contains(QLatin1Char(']')) && !hasLineBreakOrNul(name);
}

bool IniDocument::isValidKeyName(const QString &name)
{
    return !name.isEmpty() && name == name.trimmed() && !name.contains(QLatin1Char('='))
        && !name.startsWith(QLatin1Char('[')) && !name.startsWith(QLatin1Char(';')) && !hasLineBreakOrNul(name);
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
            && held.lastModified().msecsTo(QDateTime::currentDateTime()) > 2000 && lock.removeStaleLockFile()) {
            continue;
        }
        if (waited.elapsed() > 10000)
            return false;
    }
    return true;
}

std::optional<QString> writableIniTarget(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink()) {
        if (info.exists() && !info.isFile())
            return std::nullopt;
        return path;
    }
    // A link is followed only to a regular file of the user's inside the
    // home folder: a link to a system file must never get our lines.
    const QString target = info.canonicalFilePath();
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    if (target.isEmpty() || home.isEmpty() || !target.startsWith(home + QLatin1Char('/')))
        return std::nullopt;
    struct stat st
    { };
    if (::stat(QFile::encodeName(target).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return std::nullopt;
    return target;
}

IniWrite updateIniFile(const QString &path, const std::function<bool(IniDocument &)> &change)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return IniWrite::Failed;
    const std::optional<QString> first = writableIniTarget(path);
    if (!first)
        return IniWrite::NotOurs;
    // A file that already says so is left alone without taking the lock,
    // which costs a write to disk: the show saves its database path at every
    // start. (Files are only ever replaced whole, so this read is never torn.)
    {
        QByteArray bytes;
        bool tooLarge = false;
        if (QFileInfo::exists(*first) && readLimited(*first, &bytes, &tooLarge) && !tooLarge) {
            IniDocument doc = IniDocument::fromBytes(bytes);
            if (doc.holdsOnlySettings() && change(doc) && doc.toBytes() == bytes)
                return IniWrite::Ok;
        }
    }
    const QString lockPath = path + QStringLiteral(".lock");
    QLockFile lock(lockPath);
    if (!takeWriteLock(lock, lockPath))
        return IniWrite::Failed;

    // Checked again under the lock: the link may have changed meanwhile.
    const std::optional<QString> target = writableIniTarget(path);
    if (!target)
        return IniWrite::NotOurs;
    QByteArray bytes;
    bool tooLarge = false;
    if (!readLimited(*target, &bytes, &tooLarge))
        return IniWrite::Failed;
    if (tooLarge)
        return IniWrite::NotSettings;
    IniDocument doc = IniDocument::fromBytes(bytes);
    if (!doc.holdsOnlySettings())
        return IniWrite::NotSettings;
    if (!change(doc))
        return IniWrite::Unchanged;

    const bool isNew = !QFileInfo::exists(*target);
    QSaveFile out(*target);
    if (!out.open(QIODevice::WriteOnly))
        return IniWrite::Failed;
    if (isNew)
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray data = doc.toBytes();
    if (out.write(data) != data.size())
        return IniWrite::Failed;
    return out.commit() ? IniWrite::Ok : IniWrite::Failed;
}
