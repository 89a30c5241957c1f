// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

// What the show and the Playlist Editor ask of a sound player. The show's
// logic codes against this, so its tests can hand in a fake.
//
// Setting the file name starts that file with the current kind; the commands
// act on what is playing. playbackFinished() comes on the UI thread, once per
// file that played to its end — never after a stop, a close, or a new file
// name that replaced it.
class SoundControl : public QObject
{
    Q_OBJECT
public:
    enum Kind { Wave = 0, Midi = 1 };
    enum Command { Close = 1, Pause = 6, Resume = 10, Stop = 11 };

    explicit SoundControl(QObject *parent = nullptr)
        : QObject(parent)
    { }

    virtual void setKind(int kind) = 0;
    virtual int kind() const = 0;
    virtual void setFileName(const QString &fileName) = 0;
    virtual QString fileName() const = 0;
    // Unknown command numbers are ignored.
    virtual void setCommand(int command) = 0;
    // True from a successful start until the file ends, is stopped or closed;
    // a paused file still counts as playing.
    virtual bool isPlaying() const = 0;

Q_SIGNALS:
    void playbackFinished();
};
