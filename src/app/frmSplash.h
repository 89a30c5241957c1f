// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <array>

class QFrame;
class QLabel;

// major.minor, then ".revision" only when the revision is above 0; the
// splash shows it after "Version ": "Version 2.0.3".
QString VersionNumberText(int major, int minor, int revision);
// The same for this build's version.
QString VersionNumberText();

// The start-up splash: a 3-D panel with the picture FXImage1 and the seven
// lines fxMisc(0) to fxMisc(6). Centred on the screen when built.
class frmSplash : public QWidget
{
    Q_OBJECT
public:
    explicit frmSplash(QWidget *parent = nullptr);

private:
    QFrame *Panel3D1 = nullptr;
    QLabel *FXImage1 = nullptr;
    std::array<QLabel *, 7> fxMisc{};
};
