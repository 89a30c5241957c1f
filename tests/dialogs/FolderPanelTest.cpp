// SPDX-License-Identifier: GPL-3.0-or-later
#include "DialogFixture.h"
#include "NoPermissionOverride.h"

#include "dialogs/FolderPanel.h"
#include "dialogs/SettingsTabs.h"
#include "folders/Indexing.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>

#include <sys/stat.h>

namespace {

// A box runs the event loop: whatever the dialog does meanwhile (read its
// lists again on an activation) happens while it is open.
class ActivatingPrompter final : public Prompter
{
public:
    ActivatingPrompter(Prompter &inner, std::function<void()> meanwhile)
        : m_inner(inner)
        , m_meanwhile(std::move(meanwhile))
    { }
    std::optional<QString> inputBox(const QString &t, const QString &p, const QString &d, bool pw) override
    {
        m_meanwhile();
        return m_inner.inputBox(t, p, d, pw);
    }
    void criticalBox(const QString &t, const QString &x) override
    {
        m_meanwhile();
        m_inner.criticalBox(t, x);
    }
    void infoBox(const QString &t, const QString &x) override
    {
        m_meanwhile();
        m_inner.infoBox(t, x);
    }
    bool yesNoBox(const QString &t, const QString &x) override
    {
        m_meanwhile();
        return m_inner.yesNoBox(t, x);
    }
    bool errorHelpBox(const QString &t, const QString &x) override
    {
        m_meanwhile();
        return m_inner.errorHelpBox(t, x);
    }

private:
    Prompter &m_inner;
    std::function<void()> m_meanwhile;
};

class FolderDialogTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        root = env.path(QStringLiteral("Holidays"));
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "JPG");
    }

    void photos(const QString &folder, int n)
    {
        for (int i = 0; i < n; ++i)
            writeFile(QStringLiteral("%1/%2/p%3.jpg").arg(root, folder).arg(i), jpeg);
    }

    // Clicks "Add Folder…" with the folder dialog answering `path`.
    void addThroughButton(const QString &path)
    {
        dialog->folderPanel->chooseFolder = [path](QWidget *) { return path; };
        control<QPushButton>("cmdAddFolder")->click();
    }

    static bool waitIdle(QSignalSpy &idle) { return !folders::Indexing::shared().isBusy() || idle.wait(30000); }

    QString root;
    QByteArray jpeg;
};

} // namespace

// "Add Folder…" makes the collection at once (named after the folder, and
// chosen), shows "Reading pictures… N" with a busy bar and Cancel while the
// folder is read, then the number of pictures beside its name.
TEST_F(FolderDialogTest, AddFolderShowsProgressThenTheCount)
{
    photos(QStringLiteral("Crete"), 120);
    photos(QStringLiteral("Crete/Beach"), 30);
    open();
    QSignalSpy idle(&folders::Indexing::shared(), &folders::Indexing::idle);
    QStringList seen;
    bool barShown = false;
    QObject::connect(&folders::Indexing::shared(), &folders::Indexing::progress, dialog.get(), [&] {
        seen << control<QLabel>("lblReading")->text();
        barShown = barShown || control<QProgressBar>("prgReading")->isVisibleTo(dialog.get());
    });
    ASSERT_TRUE(control<QCheckBox>("chkSubfolders")->isChecked());
    addThroughButton(root);
    EXPECT_EQ(dialog->collections->boundValue(), QStringLiteral("70000"));
    // The row is written with the reading's first batch: look once it is done.
    ASSERT_TRUE(waitIdle(idle));
    EXPECT_EQ(column("SELECT Name FROM Collections WHERE ID = 70000"), QStringList{QStringLiteral("Holidays")});

    ASSERT_FALSE(seen.isEmpty());
    EXPECT_TRUE(barShown);
    EXPECT_EQ(seen.last(), QString::fromUtf8("Reading pictures\u2026 150"));
    EXPECT_FALSE(control<QProgressBar>("prgReading")->isVisibleTo(dialog.get()));
    EXPECT_EQ(dialog->folderPanel->countText(QStringLiteral("70000")), QStringLiteral("150"));
    EXPECT_EQ(dialog->folderPanel->countText(QStringLiteral("1")), QString()) << "bundled collections show no count";
    EXPECT_EQ(control<QLabel>("lblFolder")->text(), QStringLiteral("150 pictures from ") + root);
    EXPECT_TRUE(control<QPushButton>("cmdRemoveFolder")->isEnabled());
    EXPECT_EQ(foldertexts::reading(12345), QString::fromUtf8("Reading pictures\u2026 12,345"));
}

// "Remove Folder" asks first (the dialog reading its lists again while the
// box is open); the collection and its rows go, the photos stay on the
// disk, and a bundled collection cannot be removed at all.
TEST_F(FolderDialogTest, RemoveFolderTakesTheCollectionNotThePhotos)
{
    photos(QStringLiteral("Crete"), 20);
    ActivatingPrompter activating(prompter, [this] { dialog->refreshSources(); });
    ctx.prompter = &activating;
    open();
    QSignalSpy idle(&folders::Indexing::shared(), &folders::Indexing::idle);
    addThroughButton(root);
    ASSERT_TRUE(waitIdle(idle));

    control<QPushButton>("cmdRemoveFolder")->click(); // answered No
    EXPECT_EQ(column("SELECT COUNT(*) FROM Images WHERE Collection = 70000"), QStringList{QStringLiteral("20")});
    QSignalSpy removed(&folders::Indexing::shared(), &folders::Indexing::folderRemoved);
    prompter.choose(true);
    control<QPushButton>("cmdRemoveFolder")->click();
    ASSERT_TRUE(removed.wait(10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(prompter.boxes().last().title, QStringLiteral("Remove Folder"));
    EXPECT_EQ(column("SELECT COUNT(*) FROM Images WHERE Collection = 70000"), QStringList{QStringLiteral("0")});
    EXPECT_EQ(column("SELECT Name FROM Collections"),
              (QStringList{QStringLiteral("Landscapes"), QStringLiteral("Patterns")}));
    EXPECT_EQ(QDir(root + QStringLiteral("/Crete")).entryList(QDir::Files).size(), 20);

    dialog->collections->setBoundValue(QStringLiteral("1"));
    EXPECT_FALSE(control<QPushButton>("cmdRemoveFolder")->isEnabled());
}

// What the user is told: a folder that cannot be read is not added, one
// added twice is chosen again, and a folder that is gone when the dialog
// reads it keeps its pictures and says so.
TEST_F(FolderDialogTest, MessagesForFoldersThatCannotBeRead)
{
    photos(QStringLiteral("Crete"), 5);
    open();
    QSignalSpy idle(&folders::Indexing::shared(), &folders::Indexing::idle);

    const QString locked = env.path(QStringLiteral("Locked"));
    QDir().mkpath(locked);
    ::chmod(QFile::encodeName(locked).constData(), 0);
    {
        NoPermissionOverride asUser;
        addThroughButton(locked);
    }
    ASSERT_FALSE(prompter.boxes().isEmpty());
    EXPECT_EQ(prompter.boxes().last().text, QStringLiteral("The folder \"%1\" cannot be read.").arg(locked));
    EXPECT_TRUE(column("SELECT * FROM Collections WHERE ID >= 70000").isEmpty());

    addThroughButton(root);
    ASSERT_TRUE(waitIdle(idle));
    dialog->collections->setBoundValue(QStringLiteral("1"));
    addThroughButton(root + QStringLiteral("/"));
    EXPECT_EQ(prompter.boxes().last().text,
              QStringLiteral("The folder \"%1\" is already the collection \"Holidays\".").arg(root));
    EXPECT_EQ(dialog->collections->boundValue(), QStringLiteral("70000"));

    ASSERT_TRUE(QDir().rename(root, root + QStringLiteral(".away")));
    dialog->folderPanel->readAll();
    ASSERT_TRUE(waitIdle(idle));
    EXPECT_EQ(dialog->folderPanel->countText(QStringLiteral("70000")), QStringLiteral("5"));
    EXPECT_TRUE(control<QLabel>("lblFolder")->text().contains(QStringLiteral("is not there")))
        << control<QLabel>("lblFolder")->text().toStdString();
}
