// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmSecurity.h"

#include "AppContext.h"
#include "Password.h"
#include "kit/WindowLook.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The order matters: layOut and connectSignals use the pointers that buildControls sets.
frmSecurity::frmSecurity(QWidget *parent)
    // A tool window stays out of the task bar; only a title, no control box.
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmSecurity"));
    setWindowTitle(tr(" Change Password"));
    look::applyWindowLook(this);

    buildControls();
    layOut();
    connectSignals();
}

void frmSecurity::buildControls()
{
    // QT_TR_NOOP only marks the texts; tr() translates them when each label is built.
    static const char *const labelTexts[] = {QT_TR_NOOP("&New password:"), QT_TR_NOOP("Con&firm new password:"),
                                             QT_TR_NOOP("Change password for Windows Screen Saver")};
    for (int i = 0; i < 3; ++i) {
        // Label 2 is the heading above the grid. Labels 0 and 1 become the buddies of the two
        // boxes, so their "&" letters move the focus to a box.
        FXLabel2[i] = new QLabel(tr(labelTexts[i]), this);
        FXLabel2[i]->setObjectName(QStringLiteral("FXLabel2(%1)").arg(i));
    }
    QFont boxFont(QStringLiteral("MS Sans Serif"));
    boxFont.setPointSizeF(8.25);
    boxFont.setBold(true);
    QPalette boxPal = palette();
    boxPal.setColor(QPalette::Base, Qt::white);
    for (int i = 0; i < 2; ++i) {
        QLineEdit *box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("txtPASSWORD(%1)").arg(i));
        box->setEchoMode(QLineEdit::Password);
        box->setFont(boxFont);
        box->setPalette(boxPal);
        box->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
        FXLabel2[i]->setBuddy(box);
        txtPASSWORD[i] = box;
    }
    Command1 = new QPushButton(tr("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // OK is the default button, so Enter in either box runs Command1_Click. Cancel is left out of
    // auto-default.
    Command1->setDefault(true);
    Command1->setAutoDefault(true);
    Command2 = new QPushButton(tr("Cancel"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);
}

void frmSecurity::layOut()
{
    auto *fields = new QGridLayout;
    fields->addWidget(FXLabel2[0], 0, 0);
    fields->addWidget(txtPASSWORD[0], 0, 1);
    fields->addWidget(FXLabel2[1], 1, 0);
    fields->addWidget(txtPASSWORD[1], 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FXLabel2[2]);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    // The fixed-size constraint keeps the dialog at the size its contents need, so it cannot be
    // resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void frmSecurity::connectSignals()
{
    connect(Command1, &QPushButton::clicked, this, &frmSecurity::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

void frmSecurity::Command1_Click()
{
    // The dialog closes as accepted whatever ApplyNewPassword does with the two texts.
    ApplyNewPassword(txtPASSWORD[0]->text(), txtPASSWORD[1]->text());
    accept();
}

// Runs the dialog modally without a parent. The context and the dialog's result are ignored, so
// the answer is true in every case.
bool ChangePassword(AppContext &)
{
    frmSecurity dialog;
    dialog.exec();
    return true;
}
