// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QLineEdit;
class QTextBrowser;
class QWidget;

// The program's help: HTML pages in one folder, shown in two windows of our
// own, "proc" (procedures, contents and the index) and "Main" (pages about a
// window or a tab).
//
// The folder holds topics/<number>.html (one page per topic number; pages
// link to each other with relative hrefs such as "1004.html"),
// contents.html, and keywords.txt with lines "keyword<TAB>topic[,topic...]".
namespace help {

// Where the pages are: $ORVANE_HELP_DIR when set, else "help" beside the
// executable (the build folder), else "../share/orvane/help" from the
// executable's folder (an installed program). The first that exists wins;
// with none, the first candidate beside the executable.
QString helpFolder();

// keywords.txt parsed: keyword -> topic numbers, in file order. Blank
// lines, lines without a tab and topics that are not numbers are skipped.
QList<QPair<QString, QList<int>>> parseKeywords(const QString &text);

class HelpViewer : public QObject
{
    Q_OBJECT
public:
    enum class Window { Proc, Main };

    explicit HelpViewer(QString folder = helpFolder(), QObject *parent = nullptr);
    ~HelpViewer() override;

    QString folder() const { return m_folder; }

    // Opens the window (once) and shows the page of that topic number; a
    // topic without a page gets a page that says so.
    void showTopic(Window window, int topic);
    // The contents page.
    void showContents(Window window = Window::Proc);
    // The keyword index with the topics of `keyword` first; exactly one
    // topic for the keyword opens that topic directly.
    void showKeyword(Window window, const QString &keyword);
    // Closes both windows.
    void quit();

    // The window, or nullptr when it has not been opened or was closed.
    QWidget *window(Window window) const;
    // The topic number on show, -1 for the contents, the index or no page.
    int currentTopic(Window window) const;
    // The page title of a topic ("" when the page is missing).
    QString topicTitle(int topic);
    QString topicPath(int topic) const;

private:
    struct Pane
    {
        QPointer<QWidget> window;
        // The window that had the keyboard when help was asked for: it gets
        // it back when the help window is closed from the keyboard.
        QPointer<QWidget> returnTo;
        QTextBrowser *browser = nullptr;
        QLineEdit *find = nullptr;
        int topic = -1;
    };
    Pane &open(Window window);
    void present(Pane &pane);
    void showIndex(Pane &pane, const QString &keyword);
    void loadKeywords();

    QString m_folder;
    Pane m_panes[2];
    QList<QPair<QString, QList<int>>> m_keywords;
    bool m_keywordsLoaded = false;
    QHash<int, QString> m_titles;
};

} // namespace help
