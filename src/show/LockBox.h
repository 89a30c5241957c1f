// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/InputLock.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <functional>

class QLabel;
class QScreen;

// A box over the locked show: a window of its own that no window manager
// frames (so the show's lock can keep it on top), with its title drawn
// inside. It embeds an ordinary dialog (the password input box, a message
// box) and ends with that dialog's result. While the lock holds the
// keyboard and the pointer, the show hands their events to deliverKey()
// and deliverButton().
class LockBox : public QDialog
{
    Q_OBJECT
public:
    LockBox(const QString &title, QDialog *content, QWidget *parent = nullptr);

    // While `remainingMs` is above 0 the entry and OK are off and a line
    // tells how long the wait is.
    void setWait(std::function<qint64()> remainingMs);
    void placeOn(const QScreen *screen);

    void deliverKey(const InputLock::Key &key);
    // Root position in device pixels.
    void deliverButton(QPoint rootPos, Qt::MouseButton button, bool press);

    void done(int result) override;

Q_SIGNALS:
    // The box is about to go away (before it is hidden).
    void closing();

private:
    void updateWait();
    QWidget *keyTarget() const;

    QPointer<QDialog> m_content;
    QLabel *m_wait = nullptr;
    std::function<qint64()> m_remainingMs;
    QTimer m_waitTimer;
    QPointer<QWidget> m_pressed;
};

// Makes a new native window for a top-level widget whose window another
// client destroyed, without hiding it in Qt's eyes (no hide or close event).
void renewNativeWindow(QWidget *window);
