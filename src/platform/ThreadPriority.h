// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Puts the calling thread at the lowest processor priority and the idle disk
// class, so background work (reading a photo library) only takes what the
// desktop and the show leave. Other threads of the process keep theirs.
// False when the system refused either.
bool lowerCurrentThreadPriority();
