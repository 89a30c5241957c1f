// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// The look of the configuration windows, kept here so that the settings
// dialog, its editors and the small dialogs of every folder share one copy.
namespace look {

// What a window takes on top of the light grey (0xC0C0C0) background that
// every configuration window has.
enum Option : unsigned {
    Plain = 0,
    // Arial 9.75 point, the editors' and the settings dialog's font.
    EditorFont = 1u << 0,
    // Black text, whatever the desktop's colours.
    BlackText = 1u << 1,
    // Buttons and tabs in the same grey as the window.
    GreyButtons = 1u << 2,
};

void applyWindowLook(QWidget *window, unsigned options = Plain);

// A modal helper's frame: a fixed dialog border without a close box or
// minimise and maximise buttons, kept out of the task bar.
void setFixedDialogFrame(QWidget *window);

} // namespace look
