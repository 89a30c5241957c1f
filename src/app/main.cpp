// SPDX-License-Identifier: GPL-3.0-or-later
// Placeholder entry until the start-up is written.
int main() { return 0; }
