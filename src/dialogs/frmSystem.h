// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

// The system information window: the report on the machine (mode 0) or the
// add-on catalogue (mode 1) in one scrollable text, rebuilt every time the
// window becomes active.
class frmSystem : public QWidget
{
    Q_OBJECT
public:
    explicit frmSystem(const QString &workingPath, QWidget *parent = nullptr);

    // Remembers the mode (0 report, any other catalogue) and rebuilds the text.
    void FillSystemInfo(int mode = 0);
    int mode() const { return m_mode; }
    // The text as composed, lines joined by CR LF.
    QString text() const { return m_text; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QString m_workingPath;
    QString m_text;
    int m_mode = 0;

    QPlainTextEdit *txtSystem = nullptr;
    QPushButton *cmdOk = nullptr;
};
