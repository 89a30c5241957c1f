// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <QThread>

// The transitions and the random seed both read the real clock: it must move.
TEST(SystemClockTest, AdvancesWithRealTime)
{
    SystemClock clock;
    const qint64 before = clock.tickCount();
    QThread::msleep(30);
    const qint64 after = clock.tickCount();
    EXPECT_GE(after - before, 25);
    EXPECT_LT(after - before, 5000);
}
