// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppContext.h"

#include "ErrorReport.h"

#include "platform/Prompter.h"

void AppContext::mainError(int number, const QString &description, qint32 line)
{
    // Without a prompter the error is dropped and nothing reports it.
    if (prompter)
        HandleMainError(*prompter, number, description, line);
}
