// SPDX-License-Identifier: GPL-3.0-or-later
#include "HelpViewer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace help {
namespace {

// A topic page is small; a larger file is not one of ours.
constexpr qint64 kMaxPageBytes = 2 * 1024 * 1024;

// Maps a local URL such as .../topics/42.html to topic 42. A remote link, a folder not named
// topics, another suffix or a non-numeric base name (42.old.html) gives -1.
int topicOfUrl(const QUrl &url)
{
    if (!url.isLocalFile())
        return -1;
    const QFileInfo info(url.toLocalFile());
    if (info.dir().dirName() != QLatin1String("topics") || info.suffix() != QLatin1String("html"))
        return -1;
    bool ok = false;
    const int topic = info.completeBaseName().toInt(&ok);
    return ok ? topic : -1;
}

QString readSmallText(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened or is over the cap yields an empty string. The read is capped
    // as well, so a file that grows after the size check is still cut off.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPageBytes)
        return {};
    return QString::fromUtf8(file.read(kMaxPageBytes));
}

} // namespace

QString helpFolder()
{
    // ORVANE_HELP_DIR overrides everything else. Otherwise a help folder next to the executable is
    // preferred to share/orvane/help of an installed tree.
    const QString env = qEnvironmentVariable("ORVANE_HELP_DIR");
    if (!env.isEmpty())
        return env;
    const QString exeDir = QCoreApplication::applicationDirPath();
    const QStringList candidates{
        QDir(exeDir).filePath(QStringLiteral("help")),
        QDir::cleanPath(QDir(exeDir).filePath(QStringLiteral("../share/orvane/help"))),
    };
    for (const QString &c : candidates) {
        if (QFileInfo(c).isDir())
            return c;
    }
    // When neither folder exists, the first path is still returned, so the not-found pages can
    // name where help was looked for.
    return candidates.first();
}

QList<QPair<QString, QList<int>>> parseKeywords(const QString &text)
{
    QList<QPair<QString, QList<int>>> out;
    // Any line-ending style is accepted.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString &line : lines) {
        const int tab = line.indexOf(QLatin1Char('\t'));
        // tab <= 0 skips lines with no tab and lines that start with one, since either would have
        // no keyword.
        if (tab <= 0)
            continue;
        const QString keyword = line.left(tab).trimmed();
        QList<int> topics;
        // A line such as "Colors\t3, 7,x,-2" gives topics 3 and 7. Pieces that are not positive
        // whole numbers are dropped, and a line left with no topics is not added.
        for (const QString &part : line.mid(tab + 1).split(QLatin1Char(','))) {
            bool ok = false;
            const int topic = part.trimmed().toInt(&ok);
            if (ok && topic > 0)
                topics << topic;
        }
        if (!keyword.isEmpty() && !topics.isEmpty())
            out.append({keyword, topics});
    }
    return out;
}

HelpViewer::HelpViewer(QString folder, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
{ }

HelpViewer::~HelpViewer()
{
    // Any help window still open is closed here, since the windows have no Qt parent that would
    // take them down.
    quit();
}

QString HelpViewer::topicPath(int topic) const
{
    return QDir(m_folder).filePath(QStringLiteral("topics/%1.html").arg(topic));
}

QString HelpViewer::topicTitle(int topic)
{
    // Titles are cached per topic, empty ones included, so each page is read at most once.
    const auto it = m_titles.constFind(topic);
    if (it != m_titles.constEnd())
        return *it;
    // The match is non-greedy and lets the dot match line breaks, so a title split over lines is
    // taken up to the first closing tag; simplified() then collapses its whitespace.
    static const QRegularExpression titleTag(QStringLiteral("<title>(.*?)</title>"),
                                             QRegularExpression::CaseInsensitiveOption
                                                 | QRegularExpression::DotMatchesEverythingOption);
    const auto match = titleTag.match(readSmallText(topicPath(topic)));
    QString title = match.hasMatch() ? match.captured(1).simplified() : QString();
    // In a list of topics the program's name after each title is noise.
    static const QString suffix = QStringLiteral(" - Orvane Help");
    if (title.endsWith(suffix))
        title.chop(suffix.size());
    m_titles.insert(topic, title);
    return title;
}

QWidget *HelpViewer::window(Window window) const
{
    // The window is null until open() has created it, and again after quit().
    return m_panes[int(window)].window;
}

int HelpViewer::currentTopic(Window window) const
{
    const Pane &pane = m_panes[int(window)];
    // A pane without a window reports -1, whatever topic it last held.
    return pane.window ? pane.topic : -1;
}

HelpViewer::Pane &HelpViewer::open(Window which)
{
    // The pane's window is created on first use and returned as it is afterwards. The window has
    // no parent and deletes itself when closed.
    Pane &pane = m_panes[int(which)];
    if (pane.window)
        return pane;

    auto *w = new QWidget(nullptr, Qt::Window);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setObjectName(which == Window::Proc ? QStringLiteral("proc") : QStringLiteral("Main"));
    w->setWindowTitle(tr("Orvane Help"));

    auto *contents = new QPushButton(tr("&Contents"), w);
    contents->setObjectName(QStringLiteral("helpContents"));
    auto *index = new QPushButton(tr("&Index"), w);
    index->setObjectName(QStringLiteral("helpIndex"));
    auto *back = new QPushButton(tr("&Back"), w);
    back->setObjectName(QStringLiteral("helpBack"));
    auto *forward = new QPushButton(tr("&Forward"), w);
    forward->setObjectName(QStringLiteral("helpForward"));
    auto *close = new QPushButton(tr("C&lose"), w);
    close->setObjectName(QStringLiteral("helpClose"));
    auto *find = new QLineEdit(w);
    find->setObjectName(QStringLiteral("helpFind"));
    find->setPlaceholderText(tr("Find a keyword"));
    find->setClearButtonEnabled(true);
    auto *browser = new QTextBrowser(w);
    browser->setObjectName(QStringLiteral("helpBrowser"));
    browser->setOpenLinks(true);
    browser->setOpenExternalLinks(true);

    auto *bar = new QHBoxLayout;
    bar->addWidget(contents);
    bar->addWidget(index);
    bar->addWidget(back);
    bar->addWidget(forward);
    bar->addWidget(find, 1);
    bar->addWidget(close);
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(bar);
    layout->addWidget(browser, 1);

    back->setEnabled(false);
    forward->setEnabled(false);
    // The opener is copied into a guarded pointer before the window is closed. Focus goes back to
    // it only if it still exists and is visible.
    auto closeWindow = [this, which, w] {
        const QPointer<QWidget> opener = m_panes[int(which)].returnTo;
        w->close();
        if (opener && opener->isVisible())
            opener->activateWindow();
    };
    connect(close, &QPushButton::clicked, w, closeWindow);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), w);
    // With WindowShortcut context, Escape closes the help window from any of its child widgets.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, w, closeWindow);
    connect(browser, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
    connect(browser, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
    connect(back, &QPushButton::clicked, browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, browser, &QTextBrowser::forward);
    connect(contents, &QPushButton::clicked, this, [this, which] { showContents(which); });
    // Both the Index button and typing in the find field rebuild the index, filtered by the
    // field's text. The pane is looked up by its index each time rather than captured by
    // reference.
    connect(index, &QPushButton::clicked, this, [this, which, find] { showIndex(m_panes[int(which)], find->text()); });
    connect(find, &QLineEdit::textChanged, this,
            [this, which](const QString &text) { showIndex(m_panes[int(which)], text); });
    // Every navigation, whether by link, Back or Forward, sets the pane's topic from the URL, so a
    // page outside topics/, such as contents.html, gives -1.
    connect(browser, &QTextBrowser::sourceChanged, this, [this, which, w](const QUrl &url) {
        Pane &p = m_panes[int(which)];
        p.topic = topicOfUrl(url);
        // The pages' titles name the program already.
        const QString title = p.browser->documentTitle();
        w->setWindowTitle(title.isEmpty() ? tr("Orvane Help") : title);
    });

    // "proc" stands at the right of the screen, "Main" in the middle, so a
    // procedure can be read beside the window it explains.
    const QRect avail = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                         : QRect(0, 0, 1024, 768);
    // Each window is capped to the available area; for example, on an 800x500 area the proc window
    // becomes 460x500.
    const QSize size(qMin(which == Window::Proc ? 460 : 620, avail.width()),
                     qMin(which == Window::Proc ? 600 : 520, avail.height()));
    w->resize(size);
    if (which == Window::Proc)
        w->move(avail.right() - size.width() - 20, avail.top() + 40);
    else
        w->move(avail.center() - QPoint(size.width() / 2, size.height() / 2));

    pane.window = w;
    pane.browser = browser;
    pane.find = find;
    // A new pane shows no topic until a page is loaded.
    pane.topic = -1;
    return pane;
}

void HelpViewer::showTopic(Window which, int topic)
{
    Pane &pane = open(which);
    const QString path = topicPath(topic);
    // A missing topic page is replaced by a generated page that links back to contents.html.
    if (QFileInfo(path).isFile()) {
        pane.browser->setSource(QUrl::fromLocalFile(path));
    } else {
        pane.browser->setHtml(
            tr("<html><head><title>Topic not found</title></head><body>"
               "<h2>Topic not found</h2><p>There is no help page for topic %1 in "
               "<code>%2</code>.</p><p><a href=\"%3\">Contents</a></p></body></html>")
                .arg(topic)
                .arg(m_folder.toHtmlEscaped(),
                     QUrl::fromLocalFile(QDir(m_folder).filePath(QStringLiteral("contents.html"))).toString()));
    }
    // The requested number is kept even when only the not-found page is shown.
    pane.topic = topic;
    present(pane);
}

void HelpViewer::present(Pane &pane)
{
    QWidget *active = QApplication::activeWindow();
    // The opener remembered is the active window, unless that is one of the two help windows, so
    // moving between the panes keeps the first opener.
    if (active && active != m_panes[0].window && active != m_panes[1].window)
        pane.returnTo = active;
    pane.window->show();
    pane.window->raise();
    pane.window->activateWindow();
}

void HelpViewer::showContents(Window which)
{
    Pane &pane = open(which);
    const QString path = QDir(m_folder).filePath(QStringLiteral("contents.html"));
    if (QFileInfo(path).isFile())
        pane.browser->setSource(QUrl::fromLocalFile(path));
    else
        pane.browser->setHtml(tr("<h2>Contents not found</h2><p>The help pages are missing from "
                                 "<code>%1</code>.</p>")
                                  .arg(m_folder.toHtmlEscaped()));
    pane.topic = -1;
    present(pane);
}

void HelpViewer::loadKeywords()
{
    // The flag is set before reading, so a missing or empty keywords file is tried only once and
    // leaves the list empty.
    if (m_keywordsLoaded)
        return;
    m_keywordsLoaded = true;
    m_keywords = parseKeywords(readSmallText(QDir(m_folder).filePath(QStringLiteral("keywords.txt"))));
    // stable_sort keeps the file's order among keywords that compare equal in the user's locale.
    std::stable_sort(m_keywords.begin(), m_keywords.end(),
                     [](const auto &a, const auto &b) { return QString::localeAwareCompare(a.first, b.first) < 0; });
}

void HelpViewer::showKeyword(Window which, const QString &keyword)
{
    loadKeywords();
    for (const auto &[word, topics] : std::as_const(m_keywords)) {
        // Only an exact, case-insensitive match that names a single topic jumps straight to its
        // page. A keyword with several topics, or no match, shows the index filtered by that
        // keyword.
        if (word.compare(keyword, Qt::CaseInsensitive) == 0 && topics.size() == 1) {
            showTopic(which, topics.first());
            return;
        }
    }
    Pane &pane = open(which);
    // Signals are blocked so that setting the text does not fire textChanged and build the index a
    // second time.
    pane.find->blockSignals(true);
    pane.find->setText(keyword);
    pane.find->blockSignals(false);
    showIndex(pane, keyword);
    present(pane);
}

void HelpViewer::showIndex(Pane &pane, const QString &filter)
{
    loadKeywords();
    const QString wanted = filter.trimmed();
    // Each link uses the page's title, or "Topic N" when the page has no title or cannot be read.
    auto topicLinks = [this](const QList<int> &topics) {
        QString html;
        for (int topic : topics) {
            const QString title = topicTitle(topic);
            html += QStringLiteral("<li><a href=\"%1\">%2</a></li>")
                        .arg(QUrl::fromLocalFile(topicPath(topic)).toString(),
                             (title.isEmpty() ? tr("Topic %1").arg(topic) : title).toHtmlEscaped());
        }
        return html;
    };

    // The index is made here, not read from a page: it takes the pages'
    // style sheet in, so it looks like them.
    QString html = QStringLiteral("<html><head><title>%1</title><style>%2</style></head><body><h2>%1</h2>")
                       .arg(tr("Index"), readSmallText(QDir(m_folder).filePath(QStringLiteral("help.css"))));
    int shown = 0;
    for (const auto &[word, topics] : std::as_const(m_keywords)) {
        // The filter is a case-insensitive substring match on the keyword; an empty or all-blank
        // filter shows every keyword.
        if (!wanted.isEmpty() && !word.contains(wanted, Qt::CaseInsensitive))
            continue;
        ++shown;
        html += QStringLiteral("<h3>%1</h3><ul>%2</ul>").arg(word.toHtmlEscaped(), topicLinks(topics));
    }
    // With nothing shown, the message tells an empty keyword list apart from a filter that matched
    // no keyword.
    if (shown == 0)
        html += QStringLiteral("<p>%1</p>")
                    .arg(m_keywords.isEmpty() ? tr("The keyword index is missing.")
                                              : tr("No keyword contains \"%1\".").arg(wanted.toHtmlEscaped()));
    html += QStringLiteral("</body></html>");
    pane.browser->setHtml(html);
    // The generated index is not a topic page, so no topic is current.
    pane.topic = -1;
    pane.window->setWindowTitle(tr("Orvane Help - Index"));
}

void HelpViewer::quit()
{
    for (Pane &pane : m_panes) {
        if (pane.window)
            pane.window->close();
        // Clearing the pointers makes the next show, contents or index call build a fresh window
        // through open().
        pane.window = nullptr;
        pane.browser = nullptr;
        pane.find = nullptr;
        pane.topic = -1;
    }
}

} // namespace help
