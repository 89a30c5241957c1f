// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmSplash.h"

#include "WindowPlacement.h"
#include "kit/WindowLook.h"

#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <QVersionNumber>

namespace {

// The splash picture: a small evening landscape with a framed slide, drawn
// once so the program carries no bitmap for it.
QPixmap splashPicture()
{
    // The sky gradient fills the whole 220×120 pixmap, so nothing of its uninitialised content
    // shows. The sun fades to full transparency at radius 26. The hills path is closed along the
    // bottom edge. The last step is a 4 px frame inset by 4 px.
    QPixmap pm(220, 120);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 120);
    sky.setColorAt(0, QColor(20, 30, 90));
    sky.setColorAt(0.6, QColor(200, 110, 60));
    sky.setColorAt(1, QColor(250, 200, 120));
    p.fillRect(pm.rect(), sky);
    QRadialGradient sun(150, 72, 26);
    sun.setColorAt(0, QColor(255, 240, 180));
    sun.setColorAt(1, QColor(255, 170, 60, 0));
    p.setBrush(sun);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(150, 72), 26, 26);
    QPainterPath hills;
    hills.moveTo(0, 120);
    hills.lineTo(0, 88);
    hills.cubicTo(50, 64, 90, 104, 140, 86);
    hills.cubicTo(175, 74, 200, 90, 220, 82);
    hills.lineTo(220, 120);
    p.setBrush(QColor(30, 50, 40));
    p.drawPath(hills);
    p.setPen(QPen(QColor(230, 220, 200), 4));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(4, 4, 212, 112));
    return pm;
}

} // namespace

QString VersionNumberText(int major, int minor, int revision)
{
    // (2, 0, 3) gives "2.0.3"; (2, 0, 0) gives "2.0", and a negative revision is also left out.
    QString text = QString::number(major) + QLatin1Char('.') + QString::number(minor);
    if (revision > 0)
        text += QLatin1Char('.') + QString::number(revision);
    return text;
}

QString VersionNumberText()
{
    // Parts missing from ORVANE_VERSION read as 0, so "2.1" gives "2.1".
    const QVersionNumber v = QVersionNumber::fromString(QLatin1String(ORVANE_VERSION));
    return VersionNumberText(v.majorVersion(), v.minorVersion(), v.microVersion());
}

frmSplash::frmSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    // BlackText is passed to the window look.
    look::applyWindowLook(this, look::BlackText);

    Panel3D1 = new QFrame(this);
    Panel3D1->setObjectName(QStringLiteral("Panel3D1"));
    Panel3D1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel3D1->setLineWidth(3);

    FXImage1 = new QLabel(Panel3D1);
    FXImage1->setObjectName(QStringLiteral("FXImage1"));
    FXImage1->setPixmap(splashPicture());
    FXImage1->setAlignment(Qt::AlignCenter);

    static const char *const texts[] = {
        QT_TR_NOOP("The Orvane Project"),
        QT_TR_NOOP("Presents ..."),
        QT_TR_NOOP("Orvane"),
        QT_TR_NOOP("Version "),
        QT_TR_NOOP("Free software under the GNU General Public License"),
        QT_TR_NOOP("32-Bit Screen Saver, for Windows '95,"),
        QT_TR_NOOP("Windows NT 3.51, and above"),
    };
    auto *layout = new QVBoxLayout(Panel3D1);
    layout->setContentsMargins(18, 14, 18, 14);
    for (int i = 0; i < 7; ++i) {
        fxMisc[i] = new QLabel(tr(texts[i]), Panel3D1);
        fxMisc[i]->setObjectName(QStringLiteral("fxMisc(%1)").arg(i));
        fxMisc[i]->setAlignment(Qt::AlignCenter);
        if (i == 2) {
            QFont f = fxMisc[i]->font();
            f.setPointSizeF(f.pointSizeF() * 2.4);
            f.setBold(true);
            f.setItalic(true);
            fxMisc[i]->setFont(f);
            layout->addWidget(FXImage1);
        }
        layout->addWidget(fxMisc[i]);
    }
    // The design text "Version " followed by this build's numbers.
    fxMisc[3]->setText(fxMisc[3]->text() + VersionNumberText());

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Panel3D1);
    // adjustSize runs first so CenterForm centres the final size rather than a default one.
    adjustSize();
    CenterForm(this);
}
