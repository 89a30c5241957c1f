// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemInfo.h"

#include "app/Startup.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace sysinfo {
namespace {

// Used both to join the report's lines and to put a break before each catalogue line.
const QString kBreak = QStringLiteral("\r\n");

// Clears OmitGroupSeparator so that thousands separators are always inserted, whatever the default
// locale's options say; with an English locale, 1024 gives "1,024".
QString grouped(qint64 n)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(n);
}

// A "####"-style pattern: plain digits, nothing for zero.
QString digits(qint64 n)
{
    // Used for the screen fields: a screen that could not be read leaves them at 0, so they print
    // blank rather than "0".
    return n == 0 ? QString() : QString::number(n);
}

qint64 roundedQuotient(qint64 n, qint64 d)
{
    // Divides in double and rounds halves away from zero through llround: 1536 / 1024 = 1.5 gives
    // 2.
    return qint64(std::llround(double(n) / double(d)));
}

} // namespace

// The thresholds include their bound: 1024 stays "1,024" bytes; 1025 is 1.0009 K and shows "1K";
// 1048576 gives "1,024K"; 3000000000 is 2861.02 M and shows "2,861M" with an English locale.
QString FormatSize(qint64 n)
{
    if (n <= 0)
        return {};
    if (n <= 1024)
        return grouped(n);
    if (n <= 1048576)
        return grouped(roundedQuotient(n, 1024)) + QLatin1Char('K');
    return grouped(roundedQuotient(n, 1048576)) + QLatin1Char('M');
}

Facts gatherFacts(const QString &workingPath, const QWidget *screenOf)
{
    Facts f;
    f.platform = sysfacts::platformText();
    f.pointer = sysfacts::pointer();
    // Takes the screen holding the given widget, else the primary screen; with neither, width,
    // height and bits stay 0.
    const QScreen *screen = screenOf ? screenOf->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const qreal dpr = screen->devicePixelRatio();
        // Geometry is in logical pixels, so it is scaled by the device pixel ratio and rounded:
        // 1280 at ratio 1.5 gives 1920.
        f.width = int(std::lround(screen->geometry().width() * dpr));
        f.height = int(std::lround(screen->geometry().height() * dpr));
        f.bits = screen->depth();
    }
    f.version = QStringLiteral(ORVANE_VERSION);
    f.memory = sysfacts::readMemory();
    f.currentDir = QDir::toNativeSeparators(QDir::currentPath());
    f.workingDir = workingPath;
    f.systemDir = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    f.windowsDir = QDir::toNativeSeparators(Paths::windowsDir());
    f.tempDir = QDir::toNativeSeparators(QDir::tempPath());
    // Makes the temp path always end in a separator, so "/tmp" becomes "/tmp/".
    if (!f.tempDir.endsWith(QDir::separator()))
        f.tempDir += QDir::separator();
    f.volumes = sysfacts::localVolumes();
    f.environment = sysfacts::environment();
    return f;
}

QString Report(const Facts &f)
{
    // Headings go in flush left and values after a tab; the join leaves no break after the last
    // line.
    QStringList lines;
    auto heading = [&](const QString &text) { lines << text; };
    auto value = [&](const QString &text) { lines << QLatin1Char('\t') + text; };
    auto yesNo = [](bool b) { return b ? QStringLiteral("Yes") : QStringLiteral("No"); };

    heading(QStringLiteral("Platform"));
    value(f.platform);
    heading(QStringLiteral("Mouse"));
    value(QStringLiteral("Present -") + yesNo(f.pointer.present));
    value(QStringLiteral("Buttons -") + QString::number(f.pointer.buttons));
    value(QStringLiteral("ButtonsSwapped - ") + yesNo(f.pointer.swapped));
    heading(QStringLiteral("Screen/Color Resolution"));
    value(QStringLiteral("Pixels - ") + digits(f.width) + QLatin1Char('x') + digits(f.height));
    // Bits prints blank when 0; for the Colors line that follows, 24 bits gives 1 << 24 =
    // 16777216, which FormatSize shows as "16M".
    value(QStringLiteral("Bits - ") + digits(f.bits));
    // Beyond 62 bits the count would leave the 64-bit range.
    value(QStringLiteral("Colors - ") + (f.bits > 0 && f.bits <= 62 ? FormatSize(qint64(1) << f.bits) : QString()));
    heading(QStringLiteral("Orvane Version"));
    value(f.version);
    heading(QStringLiteral("Memory"));
    // Each memory kind prints an indented heading, then its total and available size; a size of 0
    // prints nothing.
    const auto pair = [&](const QString &name, qint64 total, qint64 avail) {
        heading(name);
        value(QStringLiteral("Total - ") + FormatSize(total));
        value(QStringLiteral("Avail - ") + FormatSize(avail));
    };
    pair(QStringLiteral("  Physical"), f.memory.physTotal, f.memory.physAvail);
    pair(QStringLiteral("  Virtual"), f.memory.virtTotal, f.memory.virtAvail);
    pair(QStringLiteral("  PageSys"), f.memory.swapTotal, f.memory.swapAvail);
    heading(QStringLiteral("Current Directory"));
    value(f.currentDir);
    heading(QStringLiteral("Working Directory"));
    value(f.workingDir);
    heading(QStringLiteral("System Directory"));
    // The directory texts are cut to their first 255 characters.
    value(f.systemDir.left(255));
    heading(QStringLiteral("Windows Directory"));
    value(f.windowsDir.left(255));
    heading(QStringLiteral("Temp Directory"));
    value(f.tempDir.left(255));
    heading(QStringLiteral("Drives"));
    for (const sysfacts::Volume &v : f.volumes) {
        // A volume with a negative free count is left out.
        if (v.freeBytes >= 0)
            value(v.mountPoint + QStringLiteral(": \t") + FormatSize(v.freeBytes));
    }
    heading(QStringLiteral("Environment"));
    value(QStringLiteral("(the values of variables whose names speak of secrets - token, secret, password, "
                         "passwd, key, credential, auth, cookie, session - are hidden)"));
    // Listing stops at the first empty entry after the first one; an empty first entry is still
    // shown.
    for (int i = 0; i < f.environment.size(); ++i) {
        if (i > 0 && f.environment[i].isEmpty())
            break;
        value(shownEnvironmentEntry(f.environment[i]));
    }
    return lines.join(kBreak);
}

// Matching is by substring and without case, so "API_TOKEN" and "SSH_AUTH_SOCK" count, and so do
// "AUTHOR" and "MONKEY".
bool namesASecret(const QString &name)
{
    static const char *const words[]
        = {"token", "secret", "password", "passwd", "key", "credential", "auth", "cookie", "session"};
    for (const char *word : words) {
        if (name.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString shownEnvironmentEntry(const QString &entry)
{
    // The name runs up to the first "=", so "API_TOKEN=a=b" becomes "API_TOKEN=(hidden)"; an entry
    // without "=" comes back unchanged.
    const qsizetype equals = entry.indexOf(QLatin1Char('='));
    const QString name = equals < 0 ? entry : entry.left(equals);
    if (equals < 0 || !namesASecret(name))
        return entry;
    return name + QStringLiteral("=(hidden)");
}

QString findFileNoCase(const QString &folder, const QString &name)
{
    // Without this test, an empty folder would make QDir refer to the current directory.
    if (folder.isEmpty())
        return {};
    const QDir dir(folder);
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    // Hidden files are included; when several names differ only in case, the first one in the
    // listing's order wins.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return {};
}

QString Catalogue(const QString &workingPath)
{
    const QString path = findFileNoCase(workingPath, QStringLiteral("THEMEPK.TXT"));
    if (path.isEmpty() || !FileExists(path))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // One byte past the limit is read only to learn whether the file is longer than
    // kCatalogueLimit.
    QByteArray bytes = file.read(kCatalogueLimit + 1);
    if (bytes.size() > kCatalogueLimit) {
        bytes.truncate(kCatalogueLimit);
        // A longer file is cut to the limit and then back to just before its last "\n", so no
        // partial line is kept; with no "\n" in the first 1048576 bytes, nothing is kept.
        const int lastBreak = bytes.lastIndexOf('\n');
        bytes.truncate(lastBreak < 0 ? 0 : lastBreak);
    }
    QString text = QString::fromUtf8(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A last line break ends the last line; it starts no empty one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Each line is preceded by CR LF, so a non-empty result starts with a break; an empty file
    // gives an empty string.
    QString out;
    for (const QString &line : lines)
        out += kBreak + line;
    return out;
}

} // namespace sysinfo
