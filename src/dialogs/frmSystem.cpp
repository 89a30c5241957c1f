// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmSystem.h"

#include "SystemInfo.h"

#include "app/EditorKeys.h"
#include "kit/WindowLook.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// A dialog window with only a title and a close button; it keeps the working path, which every
// rebuild of the text passes to the report or the catalogue.
frmSystem::frmSystem(const QString &workingPath, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_workingPath(workingPath)
{
    setObjectName(QStringLiteral("frmSystem"));
    // Closing deletes the window, so a QPointer to it, such as frmORV95::systemWindow, becomes
    // null and a new window has to be built next time.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString());
    look::applyWindowLook(this);

    txtSystem = new QPlainTextEdit(this);
    txtSystem->setObjectName(QStringLiteral("txtSystem"));
    txtSystem->setReadOnly(true);
    txtSystem->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtSystem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtSystem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The catalogue lines its columns up with blanks.
    txtSystem->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Tab stops are four blanks wide in the fixed font, so tabbed columns line up with
    // blank-padded ones.
    txtSystem->setTabStopDistance(txtSystem->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 4);
    // The base is white and the text black, whatever the desktop theme gives.
    QPalette white = txtSystem->palette();
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Text, Qt::black);
    txtSystem->setPalette(white);

    cmdOk = new QPushButton(tr("&Ok"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    connect(cmdOk, &QPushButton::clicked, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOk);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(txtSystem, 1);
    layout->addLayout(buttons);
    resize(460, 420);
    // The window is fixed at 460 by 420 and cannot be resized.
    setFixedSize(size());
    // From the keyboard: the text scrolls with the arrow keys, Enter on Ok
    // and Esc close the window.
    txtSystem->setFocus();
    config::installEditorKeys(this, [this] { close(); });
}

void frmSystem::FillSystemInfo(int mode)
{
    m_mode = mode;
    // Any nonzero mode builds the catalogue. Zero gathers facts about the machine and formats them
    // as the report; the gathering is given the parent window, or this window when there is none.
    m_text = mode != 0 ? sysinfo::Catalogue(m_workingPath)
                       : sysinfo::Report(sysinfo::gatherFacts(m_workingPath, parentWidget() ? parentWidget() : this));
    QString shown = m_text;
    // m_text keeps its CR LF line ends for text(). Only the copy that is shown gets LF alone.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    txtSystem->setPlainText(shown);
}

void frmSystem::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The base class handles the event first. Each activation then rebuilds the text in the last
    // mode, so what is shown is current when the user looks at it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FillSystemInfo(m_mode);
}
