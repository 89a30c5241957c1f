// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The program's own helper file `name` (the decoder, a loadable module):
// beside the program in the build folder, in ../libexec once installed, else
// `built`, where the build put it (tests and tools run from elsewhere).
// `executable` asks for a program to start rather than a file to load.
QString programFile(const QString &name, const QString &built, bool executable);

// The function `symbol` of the program's own loadable module `name` (found as
// programFile finds it, `built` in the build folder), which stays loaded; null
// when the module or the function cannot be loaded, with the reason in `error`.
void *moduleFunction(const QString &name, const QString &built, const char *symbol, QString *error);
