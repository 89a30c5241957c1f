// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <array>

class FxLabel;
class QLineEdit;
class QPushButton;
struct AppContext;
namespace config {
struct HelpContext;
}

// The marquee editor: asks for a picture's three caption texts. It neither
// reads nor writes the database; callers fill the boxes, show it modally and
// read the boxes (and MarqueeAccepted) afterwards. Closing only hides it, so
// it keeps its texts between uses.
class frmMarquee : public QDialog
{
    Q_OBJECT
public:
    explicit frmMarquee(AppContext &context, config::HelpContext &help, QWidget *parent = nullptr);
    ~frmMarquee() override;

    // Box 0 Artist, box 1 Model, box 2 Title.
    std::array<QLineEdit *, 3> txtMarquee{};
    std::array<FxLabel *, 3> lblMisc{};
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdHelp = nullptr;

    bool MarqueeAccepted = false;

    static constexpr int WindowTopic = 1038;

public Q_SLOTS:
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    // Unload (the settings dialog closes every window): the placement is kept.
    void closeEvent(QCloseEvent *event) override;

private:
    AppContext &m_ctx;
    config::HelpContext &m_help;
    bool m_placed = false;
};
