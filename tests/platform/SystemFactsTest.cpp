// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemFacts.h"

#include <gtest/gtest.h>

TEST(SystemFacts, OnlyLocalFileSystemsEachMountOnce)
{
    // The table mixes pseudo, network and FUSE file systems, a mount point with an octal-escaped
    // space, a second root entry and a line with too few fields; the expected list keeps only /,
    // the USB mount with \040 turned into a space, and the overlay, each once and in file order.
    const QByteArray mounts = "proc /proc proc rw 0 0\n"
                              "/dev/sda1 / ext4 rw 0 0\n"
                              "tmpfs /run tmpfs rw 0 0\n"
                              "server:/export /mnt/nfs nfs4 rw 0 0\n"
                              "//nas/share /mnt/smb cifs rw 0 0\n"
                              "user@host: /mnt/ssh fuse.sshfs rw 0 0\n"
                              "/dev/sdb1 /media/USB\\040STICK vfat rw 0 0\n"
                              "/dev/sda1 / ext4 rw 0 0\n"
                              "overlay /var/lib/x overlay rw 0 0\n"
                              "broken line\n";
    EXPECT_EQ(sysfacts::localMountPoints(mounts), (QStringList{"/", "/media/USB STICK", "/var/lib/x"}));
}

TEST(SystemFacts, MemoryInBytesBeyondTwoGigabytes)
{
    // Values are given in kB and must come back as qint64 bytes; 16384000 kB times 1024 is about
    // 16.8 billion, which does not fit in a 32-bit int.
    const auto m = sysfacts::parseMeminfo("MemTotal:       16384000 kB\nMemAvailable:    8000000 kB\n"
                                          "SwapTotal:             0 kB\nSwapFree: 0 kB\n"
                                          "CommitLimit:    8192000 kB\nCommitted_AS:  9000000 kB\n");
    EXPECT_EQ(m.physTotal, qint64(16384000) * 1024);
    EXPECT_EQ(m.physAvail, qint64(8000000) * 1024);
    EXPECT_EQ(m.swapTotal, 0);
    // The virtual total comes from CommitLimit, and the available part is CommitLimit minus
    // Committed_AS: 8192000 - 9000000 kB is negative, so it is held at 0.
    EXPECT_EQ(m.virtTotal, qint64(8192000) * 1024);
    EXPECT_EQ(m.virtAvail, 0) << "over-committed: nothing left, not a negative size";
    // Text with no recognised field leaves physTotal at -1.
    EXPECT_EQ(sysfacts::parseMeminfo("garbage").physTotal, -1);
}
