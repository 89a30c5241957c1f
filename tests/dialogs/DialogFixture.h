// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TestEnv.h"

#include "app/AppContext.h"
#include "app/ConfigWindows.h"
#include "dialogs/frmORV95.h"
#include "platform/Prompter.h"
#include "store/Database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>

#include <sqlite3.h>

#include <memory>

// One call made to the help service, with the window it was meant for, the command and its data.
// Tests read them back in order, mostly the last one.
struct HelpCall
{
    config::HelpWindow window;
    int command;
    QVariant data;
};

// A help service that shows nothing and appends every call to `calls`, so a test can check which
// topic and window the dialog asked for.
class RecordingHelp final : public config::HelpService
{
public:
    void help(config::HelpWindow window, int command, const QVariant &data) override
    {
        calls.append({window, command, data});
    }
    QList<HelpCall> calls;
};

// A content database with two collections and two playlists, a working
// folder, and the settings dialog on them (not yet shown).
class DialogTest : public ::testing::Test
{
protected:
    // The working folder is saved here because TearDown puts it back. A failed ASSERT here stops
    // the test before its body runs. The schema is made before `collectionsSql()` runs, because
    // its INSERTs need the Collections and Playlists tables to exist.
    void SetUp() override
    {
        m_cwd = QDir::currentPath();
        db = env.path(QStringLiteral("ORV.MDB"));
        ASSERT_EQ(store::ensureSchema(db), store::Status::Ok);
        // Subclasses override `collectionsSql()` to seed other rows; PrivateCollectionTest seeds
        // an empty Collections table this way.
        sql(collectionsSql());
        QDir().mkpath(env.path(QStringLiteral("work")));
        ctx.databaseName = db;
        ctx.workingPath = env.path(QStringLiteral("work"));
        ctx.prompter = &prompter;
        // The help context points at fixture members, so it stays valid for the life of the test.
        helpCtx.windows = &registry;
        helpCtx.help = &help;
    }
    void TearDown() override
    {
        // The dialog is destroyed before the working folder is restored, while the context, help
        // and factory members it was built on still exist.
        dialog.reset();
        QDir::setCurrent(m_cwd);
    }

    virtual const char *collectionsSql() const
    {
        return "INSERT INTO Collections VALUES (1, 'Landscapes'), (2, 'Patterns');"
               "INSERT INTO Playlists VALUES (1, 'Calm'), (2, 'Lively');";
    }

    // Each call opens its own connection and closes it again, so nothing stays open beside the
    // dialog's own use of the file. A failing ASSERT here only leaves this helper, and its message
    // carries the SQL text.
    void sql(const char *text)
    {
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(db).constData(), &raw), SQLITE_OK);
        const int rc = sqlite3_exec(raw, text, nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        ASSERT_EQ(rc, SQLITE_OK) << text;
    }

    // Returns the first column of every row as text, so a COUNT(*) comes back as a one-item list
    // such as {"20"}.
    QStringList column(const char *query)
    {
        QStringList out;
        sqlite3 *raw = nullptr;
        sqlite3_open(QFile::encodeName(db).constData(), &raw);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(raw, query, -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(raw);
        return out;
    }

    // The dialog as configuration mode prepares it: sources, Reset, lists.
    frmORV95 &open()
    {
        // A new dialog replaces any earlier one. It is built on the fixture's context, help
        // context and factories, which must outlive it.
        dialog = std::make_unique<frmORV95>(ctx, helpCtx, factories);
        dialog->refreshSources();
        dialog->Reset();
        dialog->prepareLists();
        return *dialog;
    }

    // Uses EXPECT rather than ASSERT, so a missing name records a failure and the caller gets null
    // back.
    template<typename W>
    W *control(const char *name)
    {
        W *w = dialog->findChild<W *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    TestEnv env;
    QString db;
    AppContext ctx;
    ScriptedPrompter prompter;
    config::WindowRegistry registry;
    RecordingHelp help;
    config::HelpContext helpCtx;
    config::ConfigFactories factories;
    std::unique_ptr<frmORV95> dialog;

private:
    QString m_cwd;
};
