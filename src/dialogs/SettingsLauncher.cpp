// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsLauncher.h"

#include "frmORV95.h"

#include "app/AppContext.h"
#include "app/Password.h"
#include "app/Profile.h"
#include "platform/Prompter.h"
#include "platform/WindowSystem.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>

namespace {

// Reports the dialog's first paint once.
class FirstPaint final : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            std::fprintf(stderr, "orvane-dialog: shown\n");
            std::fflush(stderr);
            if (qEnvironmentVariableIsSet("ORVANE_DIALOG_QUIT_WHEN_SHOWN"))
                QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
            deleteLater();
        }
        return false;
    }
};

} // namespace

void tellWaylandLockOnce(AppContext &context, bool wayland)
{
    if (!wayland || !context.prompter || !GetUsePassword())
        return;
    const QString section = QStringLiteral("Settings"), key = QStringLiteral("WaylandLockNotice");
    if (ReadINI(section, key, QString()).toString() == QLatin1String("1"))
        return;
    // Never let the password seem to lock what it does not.
    context.prompter->infoBox(
        QStringLiteral("Orvane"),
        QObject::tr("On Wayland, Orvane cannot lock your screen. Its password ends the show, but other "
                    "programs can still be reached while the show runs.\n\nLet your desktop's locker "
                    "(for example swaylock) lock the session."));
    WriteINI(section, key, QStringLiteral("1"));
}

frmORV95 *startSettingsDialog(AppContext &context, config::HelpContext &help, const config::ConfigFactories &factories)
{
    auto *dialog = new frmORV95(context, help, factories);
    // The program ends when the dialog unloads, and only then. The editors
    // are tool windows and the dialog hides while one is open, so to Qt no
    // window would be left when a message box over an editor closes, and it
    // would end the program there and then.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(dialog, &frmORV95::unloaded, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    dialog->refreshSources();
    dialog->Reset();
    dialog->prepareLists();

    // The editors, loaded hidden; each registers itself.
    for (const auto &make : {factories.makeEdit, factories.makePlay, factories.makeTime}) {
        if (make)
            make(context, help);
    }

    if (qEnvironmentVariableIsSet("ORVANE_DIALOG_TRACE"))
        dialog->installEventFilter(new FirstPaint(dialog));
    dialog->show();
    // The keyboard goes to the dialog also where no window manager gives it.
    dialog->activateWindow();
    dialog->repaint();
    QTimer::singleShot(0, dialog, [&context] { tellWaylandLockOnce(context, onWayland()); });
    return dialog;
}
