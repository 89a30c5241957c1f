// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ImageEdits.h"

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
// reads nor writes the database. Closing only hides it, so it keeps its
// texts between uses.
class frmMarquee : public QDialog
{
    Q_OBJECT
public:
    explicit frmMarquee(AppContext &context, config::HelpContext &help, QWidget *parent = nullptr);
    ~frmMarquee() override;

    struct Answer
    {
        // What the boxes hold when the window closes, whichever button
        // closed it: adding and replacing a picture store them either way.
        library::Captions texts;
        bool accepted = false; // closed with OK
    };
    // Shows the editor modally with `initial` in its boxes.
    Answer ask(const library::Captions &initial);

    static constexpr int WindowTopic = 1038;

public Q_SLOTS:
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    // Unload (the settings dialog closes every window): the placement is kept.
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void layOut();
    void connectSignals();
    void installHelp();

    AppContext &m_ctx;
    config::HelpContext &m_help;
    bool m_placed = false;

    // Box 0 Artist, box 1 Model, box 2 Title.
    std::array<QLineEdit *, 3> txtMarquee{};
    std::array<FxLabel *, 3> lblMisc{};
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdHelp = nullptr;

    bool MarqueeAccepted = false;
};
