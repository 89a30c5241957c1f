// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowLook.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

namespace look {

// Gives a configuration window its shared look: the grey window colour always, plus black text,
// grey buttons and the editor font as `options` asks, and separately a fixed dialog frame for
// modal helpers.
void applyWindowLook(QWidget *window, unsigned options)
{
    const QColor grey(0xC0, 0xC0, 0xC0);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, grey);
    if (options & BlackText)
        pal.setColor(QPalette::WindowText, Qt::black);
    if (options & GreyButtons)
        pal.setColor(QPalette::Button, grey);
    window->setPalette(pal);
    // Without auto-fill the palette's window colour is not painted behind a child widget, so the
    // grey would not show.
    window->setAutoFillBackground(true);
    if (options & EditorFont) {
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(9.75);
        window->setFont(font);
    }
}

void setFixedDialogFrame(QWidget *window)
{
    // Qt hides a visible widget whose flags are set, so this belongs before the window is shown.
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

} // namespace look
