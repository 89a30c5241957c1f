// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopFlags.h"

#include "Paths.h"
#include "ProfileFile.h"

// Passing 0 as the default is what makes an absent value read as off through the != 0 test.
bool screenSaveUsePassword()
{
    return getPrivateProfileInt(QStringLiteral("Desktop"), QStringLiteral("ScreenSaveUsePassword"), 0,
                                Paths::desktopFlagsFile())
        != 0;
}
