// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShowLauncher.h"

#include "ShowMemory.h"
#include "frmSAVER.h"

#include "app/AppContext.h"
#include "app/Startup.h"

#include <QCoreApplication>

#include <cstdio>

bool startShowWindow(AppContext &context)
{
    // ElapsedTicks and the last random draws carry over from one run of the
    // show to the next within the program.
    static show::ShowMemory memory;

    auto *window = new frmSAVER(context, memory);
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (qEnvironmentVariableIsSet("ORVANE_SHOW_TRACE")) {
        QObject::connect(window, &frmSAVER::slideShown, window, [window] {
            std::fprintf(stderr, "orvane-show: slide %d\n", window->controller()->slidesShown());
            std::fflush(stderr);
        });
    }
    const bool showMode = context.showMode;
    QObject::connect(window, &frmSAVER::showEnded, qApp, [showMode] {
        if (showMode)
            QCoreApplication::exit(0);
    });
    StartShow(context, window);
    return true;
}
