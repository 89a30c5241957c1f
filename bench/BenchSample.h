// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The folder of the program and its helpers (the build folder).
QString benchBuildDir();

// The sample content's data folder (holding ORV.MDB), made once per build
// folder and shared by the show and dialog benchmarks and the end-to-end
// checks.
QString benchSampleData();
