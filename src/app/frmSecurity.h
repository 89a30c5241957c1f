// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
struct AppContext;

// " Change Password": two password boxes; OK stores the password when both
// hold exactly the same text, otherwise drops it without a word.
class frmSecurity : public QDialog
{
    Q_OBJECT
public:
    explicit frmSecurity(QWidget *parent = nullptr);

private:
    void buildControls();
    void layOut();
    void connectSignals();
    void Command1_Click();

    std::array<QLabel *, 3> FXLabel2{};
    std::array<QLineEdit *, 2> txtPASSWORD{};
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
};

// Shows frmSecurity and returns true once it has been closed.
bool ChangePassword(AppContext &context);
