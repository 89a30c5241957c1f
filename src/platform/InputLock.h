// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <memory>

// Keyboard and pointer held for the locked show, and its windows kept above
// every other window. The hold is taken on the X server's root window from a
// connection of its own, so it has no gap: it does not depend on any of our
// windows staying mapped, and opening the password box does not move it.
// Keys and buttons then reach no other client at all; the lock hands them to
// the show, which routes them to its box itself.
class InputLock : public QObject
{
    Q_OBJECT
public:
    struct Key
    {
        int key = 0; // a Qt::Key
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool press = true;
    };

    // The X11 lock when the program runs on X11; none elsewhere (the show
    // then falls back to Qt's own grabs).
    static std::unique_ptr<InputLock> create(QObject *parent = nullptr);

    // Takes the keyboard and the pointer (confined to the show's X screen)
    // and keeps them until release(). While another client holds them, it
    // tries again every 50 ms.
    virtual void engage() = 0;
    virtual void release() = 0;
    virtual bool isHeld() const = 0;

    // Our windows, bottom to top. While engaged they stay above every other
    // window of their X screen: another window mapped or raised puts them on
    // top again, and one of them unmapped or moved out from under the root
    // by another client comes back at once.
    virtual void setKeptOnTop(const QList<WId> &windows) = 0;

Q_SIGNALS:
    void keyEvent(const InputLock::Key &key);
    // Root-window position in device pixels, and the X screen it is on.
    void pointerMoved(QPoint rootPos, int screen);
    void buttonEvent(QPoint rootPos, Qt::MouseButton button, bool press);
    // One of the kept windows was destroyed by another client.
    void windowDestroyed(WId window);

protected:
    using QObject::QObject;
};
