// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmMarquee.h"

#include "WindowHelp.h"

#include "app/AppContext.h"
#include "app/WindowPlacement.h"
#include "kit/FxLabel.h"
#include "kit/WindowLook.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The helpers must run in this order: buildControls creates the widgets, and the layout, signal
// and help steps all use those pointers, which stay null until it has run.
frmMarquee::frmMarquee(AppContext &context, config::HelpContext &help, QWidget *parent)
    : QDialog(parent)
    , m_ctx(context)
    , m_help(help)
{
    setObjectName(QStringLiteral("frmMarquee"));
    setWindowTitle(tr("Edit Marquee"));
    look::setFixedDialogFrame(this);
    look::applyWindowLook(this, look::EditorFont);
    buildControls();
    layOut();
    connectSignals();
    installHelp();
}

void frmMarquee::buildControls()
{
    // The headings follow the box order that ask() uses: 0 artist, 1 model, 2 title.
    const QString headings[]
        = {tr("Enter the Artist's Name"), tr("Enter the Model's Name"), tr("Enter the Title of the Image")};
    for (int i = 0; i < 3; ++i) {
        lblMisc[i] = new FxLabel(headings[i], this);
        lblMisc[i]->setObjectName(QStringLiteral("lblMisc(%1)").arg(i));
        txtMarquee[i] = new QLineEdit(this);
        txtMarquee[i]->setObjectName(QStringLiteral("txtMarquee(%1)").arg(i));
        txtMarquee[i]->setMinimumWidth(320);
        // The buddy link lets the label's mnemonic move the keyboard focus into its box.
        lblMisc[i]->setBuddy(txtMarquee[i]);
    }
    cmdOK = new QPushButton(tr("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(tr("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdHelp = new QPushButton(tr("Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    // With autoDefault off on every button and OK as the only default, Enter in any box presses
    // OK, not whichever button last had the focus.
    for (QPushButton *b : {cmdOK, cmdCancel, cmdHelp})
        b->setAutoDefault(false);
    cmdOK->setDefault(true);
}

void frmMarquee::layOut()
{
    auto *column = new QVBoxLayout;
    for (int i = 0; i < 3; ++i) {
        column->addWidget(lblMisc[i]);
        column->addWidget(txtMarquee[i]);
        column->addSpacing(4);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {cmdOK, cmdCancel, cmdHelp})
        buttons->addWidget(b);
    column->addLayout(buttons);
    setLayout(column);
    // SetFixedSize keeps the dialog at its layout's size hint, so the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void frmMarquee::connectSignals()
{
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHelp, &QPushButton::clicked, this, [this] { library::showWindowTopic(m_help, WindowTopic); });
}

void frmMarquee::installHelp()
{
    QHash<QWidget *, qint32> topics;
    for (int i = 0; i < 3; ++i) {
        // Each box maps to topic 1038 and each label to 1039; the buttons reuse those two numbers,
        // and the window's own topic is 1038.
        topics.insert(txtMarquee[i], 1038);
        topics.insert(lblMisc[i], 1039);
    }
    topics.insert(cmdHelp, 1038);
    topics.insert(cmdOK, 1039);
    topics.insert(cmdCancel, 1039);
    library::installWindowMenu(config::MenuKind::Marquee, this, m_help, config::WindowId::Edit, WindowTopic, 1038,
                               topics, {config::MenuEntry::helpSlot()},
                               [this] { library::whatsThisByContext(m_help); });
    // F1: the focused control's topic.
    config::installF1(this, [this] {
        // When no help service is attached, F1 does nothing; otherwise the topic comes from
        // whichever widget has the focus at the moment F1 is pressed.
        if (m_help.help)
            m_help.help->help(config::HelpWindow::Proc, config::ShowTopic,
                              config::helpTopicOf(QApplication::focusWidget()));
    });
}

// exec() runs a modal loop. After it returns, all three boxes are read back whichever button
// closed the window, and the accepted flag comes from MarqueeAccepted, which accept() or reject()
// set, not from exec's return value.
frmMarquee::Answer frmMarquee::ask(const library::Captions &initial)
{
    txtMarquee[0]->setText(initial.artist);
    txtMarquee[1]->setText(initial.model);
    txtMarquee[2]->setText(initial.title);
    exec();
    return {{txtMarquee[0]->text(), txtMarquee[1]->text(), txtMarquee[2]->text()}, MarqueeAccepted};
}

frmMarquee::~frmMarquee()
{
    // The placement is saved only once the window has been shown, so a dialog that was built but
    // never shown leaves the stored placement alone.
    if (m_placed)
        UnloadPlacement(this, objectName());
}

void frmMarquee::closeEvent(QCloseEvent *event)
{
    if (m_placed)
        UnloadPlacement(this, objectName());
    QDialog::closeEvent(event);
}

void frmMarquee::showEvent(QShowEvent *event)
{
    if (!m_placed) {
        m_placed = true;
        // The stored placement is loaded on the first show only; later shows keep wherever the
        // window was left.
        LoadPlacement(this, objectName(), m_ctx.workingPath);
    }
    QDialog::showEvent(event);
    // Typing goes into the first box, whichever control had the keyboard
    // when the window was last closed; what it holds is replaced.
    txtMarquee[0]->setFocus(Qt::OtherFocusReason);
    txtMarquee[0]->selectAll();
}

void frmMarquee::accept()
{
    // The flag is set before QDialog::accept because exec() returns from inside that call and
    // ask() reads the flag straight afterwards.
    MarqueeAccepted = true;
    QDialog::accept();
}

// Escape and the window system's close count as Cancel.
void frmMarquee::reject()
{
    // Clearing the flag here means each showing starts from its own answer, even after an earlier
    // OK.
    MarqueeAccepted = false;
    QDialog::reject();
}
