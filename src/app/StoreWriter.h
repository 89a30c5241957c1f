// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/Status.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class Prompter;
class QLabel;
class QWidget;

namespace config {

// How the editors' writes meet a database that another program holds for a
// while (its own transaction, a backup copying the file) or that has been
// moved away: an attempt is a function that opens what it needs, writes and
// gives its status, waiting at most the time it is handed for a busy file.
class StoreWriter
{
public:
    using Attempt = std::function<store::Status(int busyTimeoutMs)>;
    using Done = std::function<void(store::Status)>;

    virtual ~StoreWriter() = default;
    // Runs `attempt`, perhaps more than once, and hands its last status to
    // `done` (perhaps later, from the event loop).
    virtual void write(Attempt attempt, Done done) = 0;
    // True while a write waits for the database.
    virtual bool waiting() const { return false; }
};

// One attempt with the store's ordinary wait, reported at once: the logic
// classes' default, for tests and tools.
class ImmediateWriter final : public StoreWriter
{
public:
    void write(Attempt attempt, Done done) override;
};

// True for the failures that may pass by themselves: the file busy in
// another program, or not there to be opened (moved, on a medium that went).
bool mayPassSoon(store::Status s);

// The message of a write that stored nothing; empty for refusals the
// windows explain themselves (a bad argument, no current record).
QString nothingStoredMessage(store::Status s, const QString &databaseName, int patienceMs);

// The editors' writer. A write that finds the database busy or missing is
// tried again from the event loop every 100 ms, each try waiting only a
// moment, so the window stays responsive; meanwhile its controls are off,
// the pointer is busy and a line along its bottom says that it waits. A
// write still refused after `patience` (or refused for another reason) ends
// with a plain message that nothing was stored; the caller keeps what was
// typed. Writes asked for meanwhile run in turn after it.
class PatientWriter final : public QObject, public StoreWriter
{
    Q_OBJECT
public:
    static constexpr int DefaultPatienceMs = 8000;
    static constexpr int RetryIntervalMs = 100;
    static constexpr int AttemptWaitMs = 40;

    PatientWriter(QWidget &window, Prompter *prompter, QString databaseName);
    ~PatientWriter() override;

    void write(Attempt attempt, Done done) override;
    bool waiting() const override { return m_waiting; }
    void setPatience(int ms) { m_patienceMs = ms; }
    int patience() const { return m_patienceMs; }

Q_SIGNALS:
    void waitingChanged(bool waiting);

private:
    struct Job
    {
        Attempt attempt;
        Done done;
    };
    void startNext();
    void tryAgain();
    void finish(store::Status s);
    void showWaiting(store::Status why);
    void hideWaiting();

    QWidget &m_window;
    Prompter *m_prompter;
    QString m_databaseName;
    int m_patienceMs = DefaultPatienceMs;
    QList<Job> m_jobs;
    bool m_running = false;
    bool m_waiting = false;
    qint64 m_deadline = 0;
    QTimer m_retry;
    QLabel *m_banner = nullptr;
    QList<QPointer<QWidget>> m_disabled;
    QPointer<QWidget> m_focus;
};

} // namespace config
