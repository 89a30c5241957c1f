// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreWriter.h"

#include "ConfigWindows.h"

#include "platform/Prompter.h"
#include "store/Database.h"

#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QWidget>

namespace config {

// Makes exactly one attempt with the store's ordinary busy wait and calls `done` before returning.
// A null attempt counts as Ok, so `done` still hears a status.
void ImmediateWriter::write(Attempt attempt, Done done)
{
    const store::Status s = attempt ? attempt(store::BusyTimeoutMs) : store::Status::Ok;
    if (done)
        done(s);
}

// Only these two statuses make PatientWriter::tryAgain retry; every other status, Ok included,
// ends the write at once.
bool mayPassSoon(store::Status s)
{
    return s == store::Status::Locked || s == store::Status::CannotOpen;
}

// Ok, InvalidArgument and NoCurrentRecord give an empty text, which makes PatientWriter::finish
// show no box. The seconds are rounded up: the default 8000 ms reads "8 seconds", and 8001 ms
// reads "9 seconds".
QString nothingStoredMessage(store::Status s, const QString &databaseName, int patienceMs)
{
    const QString keep = QStringLiteral("\r\nWhat you typed is kept: do the same step again to store it.");
    switch (s) {
    case store::Status::Ok:
    case store::Status::InvalidArgument:
    case store::Status::NoCurrentRecord: return {};
    case store::Status::Locked:
        return QStringLiteral("Nothing was stored: another program kept the database busy for more than %1 "
                              "seconds.")
                   .arg((patienceMs + 999) / 1000)
            + keep;
    case store::Status::CannotOpen:
        return QStringLiteral("Nothing was stored: the database\r\n%1\r\ncannot be opened. It may have been "
                              "moved or removed.")
                   .arg(databaseName)
            + keep;
    default:
        return QStringLiteral("Nothing was stored: the database refused the change (%1).").arg(store::statusText(s))
            + keep;
    }
}

// The writer's parent is the window, so it is deleted with the window. The retry timer is
// single-shot: each refused try starts it again, so tries never overlap.
PatientWriter::PatientWriter(QWidget &window, Prompter *prompter, QString databaseName)
    : QObject(&window)
    , m_window(window)
    , m_prompter(prompter)
    , m_databaseName(std::move(databaseName))
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(RetryIntervalMs);
    connect(&m_retry, &QTimer::timeout, this, &PatientWriter::tryAgain);
}

PatientWriter::~PatientWriter() = default;

// Jobs run first in, first out. While one is running, a new job only waits in the queue until
// finish starts it.
void PatientWriter::write(Attempt attempt, Done done)
{
    m_jobs.append(Job{std::move(attempt), std::move(done)});
    if (!m_running)
        startNext();
}

void PatientWriter::startNext()
{
    if (m_jobs.isEmpty())
        return;
    m_running = true;
    // The deadline is set when a job starts, not when it was asked for, so each queued job gets
    // the full patience of its own.
    m_deadline = QDateTime::currentMSecsSinceEpoch() + m_patienceMs;
    tryAgain();
}

void PatientWriter::tryAgain()
{
    if (m_jobs.isEmpty())
        return;
    const Job &job = m_jobs.first();
    // Each try blocks the event loop for at most AttemptWaitMs (40 ms), which keeps the window
    // responsive between the 100 ms retries.
    const store::Status s = job.attempt ? job.attempt(AttemptWaitMs) : store::Status::Ok;
    if (mayPassSoon(s) && QDateTime::currentMSecsSinceEpoch() < m_deadline) {
        // The indication comes once the wait is more than a passing moment.
        if (!m_waiting && QDateTime::currentMSecsSinceEpoch() + m_patienceMs - m_deadline >= 2 * RetryIntervalMs)
            showWaiting(s);
        m_retry.start();
        return;
    }
    finish(s);
}

void PatientWriter::finish(store::Status s)
{
    // The job is taken out before `done` runs. A `done` that calls write only appends, because
    // m_running is still true, and the new job is started below.
    const Job job = m_jobs.takeFirst();
    // The controls come back before the message box, so the box opens over a usable window.
    hideWaiting();
    const QString message = nothingStoredMessage(s, m_databaseName, m_patienceMs);
    if (!message.isEmpty() && m_prompter)
        m_prompter->criticalBox(QStringLiteral("Error"), message);
    if (job.done)
        job.done(s);
    m_running = false;
    if (!m_jobs.isEmpty())
        startNext();
}

void PatientWriter::showWaiting(store::Status why)
{
    m_waiting = true;
    // The focus is remembered so hideWaiting can give it back. Only enabled direct children are
    // turned off, so hideWaiting never turns on a control that was already off.
    m_focus = m_window.focusWidget();
    // Nothing the user does meanwhile can change what is being written.
    for (QObject *o : m_window.children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow() || w == m_banner || !w->isEnabled())
            continue;
        m_disabled.append(w);
        w->setEnabled(false);
    }
    // The banner is built on the first wait and reused, with new text, on later ones.
    if (!m_banner) {
        m_banner = new QLabel(&m_window);
        m_banner->setObjectName(QStringLiteral("lblWaiting"));
        m_banner->setAlignment(Qt::AlignCenter);
        m_banner->setWordWrap(true);
        m_banner->setAutoFillBackground(true);
        QPalette pal = m_banner->palette();
        pal.setColor(QPalette::Window, QColor(0xFF, 0xF1, 0xB8));
        pal.setColor(QPalette::WindowText, Qt::black);
        m_banner->setPalette(pal);
        m_banner->setFrameStyle(QFrame::Box | QFrame::Plain);
    }
    m_banner->setText(why == store::Status::CannotOpen
                          ? tr("Waiting for the database file, which cannot be opened just now…")
                          : tr("Waiting for the database, which another program is using…"));
    // The banner spans the window's width less 4 px on each side. Its height fits the wrapped text
    // plus 10 px, and it sits 4 px above the bottom edge.
    const int height = m_banner->heightForWidth(m_window.width() - 8) + 10;
    m_banner->setGeometry(4, m_window.height() - height - 4, m_window.width() - 8, height);
    m_banner->raise();
    m_banner->show();
    beginBusy(&m_window);
    Q_EMIT waitingChanged(true);
}

void PatientWriter::hideWaiting()
{
    // The early return keeps endBusy and waitingChanged(false) paired with one showWaiting. The
    // QPointer list skips controls deleted during the wait.
    if (!m_waiting)
        return;
    m_waiting = false;
    for (const QPointer<QWidget> &w : std::as_const(m_disabled)) {
        if (w)
            w->setEnabled(true);
    }
    m_disabled.clear();
    if (m_banner)
        m_banner->hide();
    endBusy(&m_window);
    if (m_focus)
        m_focus->setFocus();
    Q_EMIT waitingChanged(false);
}

} // namespace config
