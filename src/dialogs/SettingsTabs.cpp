// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsTabs.h"

#include "app/Resources.h"
#include "kit/EffectTable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sets the object name and hands back the same pointer with its own type, so each member is built,
// named and stored in one assignment; the object names are how the dialog's controls are known.
template<typename W>
W *named(W *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

// Builds the name of an element of a control array, for example indexed("chkOptions", 1) gives
// "chkOptions(1)", the form the header gives for these names.
QString indexed(const char *base, int i)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(base)).arg(i);
}

} // namespace

// Builds the General tab: a left column with the collection list, its buttons, the folder status
// and the reading row, and a right column with the options box and the four corner buttons, split
// 3 to 2 in width.
GeneralTab::GeneralTab(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tabGeneral"));
    dblCollections = named(new QListView(this), QStringLiteral("dblCollections"));
    // The list only shows collections and one can be chosen at a time; names are changed
    // elsewhere, not by editing in place.
    dblCollections->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dblCollections->setSelectionMode(QAbstractItemView::SingleSelection);
    dblCollections->setMinimumSize(200, 150);
    cmdEditCollection = named(new QPushButton(tr("Edit Collection ..."), this), QStringLiteral("cmdEditCollection"));
    // The button text ends in a single ellipsis character, not three dots.
    cmdAddFolder = named(new QPushButton(QString::fromUtf8("Add Folder\u2026"), this), QStringLiteral("cmdAddFolder"));
    cmdRemoveFolder = named(new QPushButton(QStringLiteral("Remove Folder"), this), QStringLiteral("cmdRemoveFolder"));
    // Starts disabled; nothing in this constructor turns it on again.
    cmdRemoveFolder->setEnabled(false);
    chkSubfolders = named(new QCheckBox(QStringLiteral("Include subfolders"), this), QStringLiteral("chkSubfolders"));
    // Subfolders are included unless the user clears the box.
    chkSubfolders->setChecked(true);
    lblFolder = named(new QLabel(this), QStringLiteral("lblFolder"));
    lblFolder->setWordWrap(true);
    // A long path wraps rather than widening the column, within three lines
    // kept whatever it says, so nothing moves as the text changes.
    lblFolder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The height follows the label's own font, for example a line spacing of 17 pixels gives 51
    // pixels, so three lines of a wrapped path always fit.
    lblFolder->setFixedHeight(3 * lblFolder->fontMetrics().lineSpacing());
    lblFolder->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text keeps a path holding "<" or "&" from being read as markup.
    lblFolder->setTextFormat(Qt::PlainText);
    lblReading = named(new QLabel(this), QStringLiteral("lblReading"));
    prgReading = named(new QProgressBar(this), QStringLiteral("prgReading"));
    prgReading->setRange(0, 0); // how many there are is known only at the end
    prgReading->setTextVisible(false);
    prgReading->setMaximumHeight(16);
    cmdCancelReading = named(new QPushButton(QStringLiteral("Cancel"), this), QStringLiteral("cmdCancelReading"));
    // The row keeps its room while no folder is read: the dialog does not
    // change its size.
    for (QWidget *w : {static_cast<QWidget *>(lblReading), static_cast<QWidget *>(prgReading),
                       static_cast<QWidget *>(cmdCancelReading)}) {
        // sizePolicy() returns a copy, so the changed policy has to be set back on the widget.
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
        w->hide();
    }

    SSFrame1 = named(new QGroupBox(tr("Options"), this), QStringLiteral("SSFrame1"));
    // The two boxes are children of the group box, so they are laid out inside it.
    chkOptions[0] = named(new QCheckBox(QStringLiteral(" Effects"), SSFrame1), indexed("chkOptions", 0));
    chkOptions[1] = named(new QCheckBox(QStringLiteral(" Music"), SSFrame1), indexed("chkOptions", 1));
    auto *options = new QVBoxLayout(SSFrame1);
    options->addWidget(chkOptions[0]);
    options->addWidget(chkOptions[1]);

    // Named "lblMisc(2)" so it takes its place in the lblMisc numbering that runs across the tabs:
    // 0 and 1 on the Display tab, 3 to 5 on the About tab.
    lblCorner = named(new QLabel(QStringLiteral("Corner Disable"), this), indexed("lblMisc", 2));
    lblCorner->setAlignment(Qt::AlignCenter);
    cornerGroup = new QButtonGroup(this);
    cornerGroup->setExclusive(true);
    // Entry 0 is empty so the icon names line up with button IDs 1 to 4; the loop below never
    // reads it.
    static const char *const kArrows[] = {"", "ARROWNW", "ARROWNE", "ARROWSE", "ARROWSW"};
    auto *corners = new QGridLayout;
    corners->setSpacing(2);
    for (int i = 1; i <= 4; ++i) {
        auto *b = named(new QToolButton(this), indexed("btnCorner", i));
        b->setCheckable(true);
        b->setIcon(resources::icon(QLatin1String(kArrows[i])));
        b->setIconSize(QSize(28, 28));
        b->setFixedSize(40, 40);
        b->setToolTip(QStringLiteral("Corner Disable"));
        // The ID given here is the button's corner number, so cornerGroup->checkedId() gives 1 to
        // 4, or -1 while none is checked; being exclusive, a checked button cannot be cleared by
        // clicking it again.
        cornerGroup->addButton(b, i);
        btnCorner[i] = b;
    }
    // Each button stands in the corner it means.
    corners->addWidget(btnCorner[1], 0, 0);
    corners->addWidget(btnCorner[2], 0, 1);
    // The IDs run clockwise, so bottom left (4) goes in column 0 and bottom right (3) in column 1.
    corners->addWidget(btnCorner[4], 1, 0);
    corners->addWidget(btnCorner[3], 1, 1);

    auto *left = new QVBoxLayout;
    // Stretch 1 lets the list take any spare height in the left column.
    left->addWidget(dblCollections, 1);
    auto *collectionButtons = new QHBoxLayout;
    collectionButtons->addWidget(cmdEditCollection);
    collectionButtons->addStretch(1);
    collectionButtons->addWidget(cmdAddFolder);
    collectionButtons->addWidget(cmdRemoveFolder);
    left->addLayout(collectionButtons);
    // The check box sits at the right edge, under the Add and Remove buttons.
    left->addWidget(chkSubfolders, 0, Qt::AlignRight);
    left->addWidget(lblFolder);
    auto *reading = new QHBoxLayout;
    reading->addWidget(lblReading);
    reading->addWidget(prgReading, 1);
    reading->addWidget(cmdCancelReading);
    left->addLayout(reading);
    auto *cornerBox = new QVBoxLayout;
    cornerBox->addWidget(lblCorner);
    auto *cornerRow = new QHBoxLayout;
    cornerRow->addStretch(1);
    cornerRow->addLayout(corners);
    cornerRow->addStretch(1);
    cornerBox->addLayout(cornerRow);
    auto *right = new QVBoxLayout;
    right->addWidget(SSFrame1);
    right->addSpacing(8);
    right->addLayout(cornerBox);
    right->addStretch(1);
    auto *layout = new QHBoxLayout(this);
    // Stretches 3 and 2 give the left column three fifths of any extra width.
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);
}

// Builds the Display tab: the delay row on top, then the Options and Sequence boxes side by side
// at equal width, with spare height left at the bottom.
DisplayTab::DisplayTab(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tabDisplay"));
    lblWait = named(new QLabel(QStringLiteral("Wait"), this), indexed("lblMisc", 0));
    txtDelay = named(new QLineEdit(this), QStringLiteral("txtDelay"));
    // Wide enough for six digits in the field's font plus 12 pixels for its frame and margins.
    txtDelay->setFixedWidth(txtDelay->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
    txtDelay->setAlignment(Qt::AlignRight);
    lblSeconds = named(new QLabel(QStringLiteral("Seconds Between Pictures"), this), indexed("lblMisc", 1));
    auto *delayRow = new QHBoxLayout;
    delayRow->addWidget(lblWait);
    delayRow->addWidget(txtDelay);
    delayRow->addWidget(lblSeconds);
    delayRow->addStretch(1);

    SSFrame2 = named(new QGroupBox(tr("Options"), this), QStringLiteral("SSFrame2"));
    const QStringList displayTexts{QStringLiteral(" Backgrounds"), QStringLiteral(" Marquee"),
                                   QStringLiteral("Image Frames"), QStringLiteral("Screen Frame")};
    auto *opts = new QVBoxLayout(SSFrame2);
    for (int i = 0; i < 4; ++i) {
        // Named "chkDisplay(0)" to "chkDisplay(3)" in the order of the texts above.
        chkDisplay[i] = named(new QCheckBox(displayTexts[i], SSFrame2), indexed("chkDisplay", i));
        opts->addWidget(chkDisplay[i]);
    }

    SSFrame3 = named(new QGroupBox(tr("Sequence"), this), QStringLiteral("SSFrame3"));
    const QStringList seqTexts{QStringLiteral(" In Order"), QStringLiteral(" Random"), QStringLiteral(" Custom")};
    auto *seq = new QVBoxLayout(SSFrame3);
    for (int i = 0; i < 3; ++i) {
        // The three buttons share the group box as parent, so Qt makes them exclusive among
        // themselves; index 0 is "In Order", 1 "Random", 2 "Custom".
        optSequence[i] = named(new QRadioButton(seqTexts[i], SSFrame3), indexed("optSequence", i));
        seq->addWidget(optSequence[i]);
    }
    cmdEditSequence = named(new QPushButton(tr("Edit ..."), SSFrame3), QStringLiteral("cmdEditSequence"));
    seq->addWidget(cmdEditSequence, 0, Qt::AlignLeft);

    auto *frames = new QHBoxLayout;
    frames->addWidget(SSFrame2, 1);
    frames->addWidget(SSFrame3, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(delayRow);
    layout->addLayout(frames);
    layout->addStretch(1);
}

// Builds the Effects tab: the background and image effect boxes on top, the speed slider and the
// dithering box below, each row split 3 to 2.
EffectsTab::EffectsTab(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tabEffects"));
    SSFrame4 = named(new QGroupBox(tr("Background Effects"), this), QStringLiteral("SSFrame4"));
    cbBackEffect = named(new QComboBox(SSFrame4), QStringLiteral("cbBackEffect"));
    cbBackEffect->setEditable(false);
    // The items come from effectNames() in its order, so the combo box's current index is a
    // position in that list.
    cbBackEffect->addItems(effectNames());
    // Longer lists scroll after 16 visible entries.
    cbBackEffect->setMaxVisibleItems(16);
    // Both buttons have SSFrame4 as parent and so exclude each other; index 0 is "Selected", 1
    // "Random".
    optBackEffect[0] = named(new QRadioButton(QStringLiteral(" Selected"), SSFrame4), indexed("optBackEffect", 0));
    optBackEffect[1] = named(new QRadioButton(QStringLiteral(" Random"), SSFrame4), indexed("optBackEffect", 1));
    auto *back = new QVBoxLayout(SSFrame4);
    back->addWidget(cbBackEffect);
    auto *backOpts = new QHBoxLayout;
    backOpts->addWidget(optBackEffect[0]);
    backOpts->addWidget(optBackEffect[1]);
    backOpts->addStretch(1);
    back->addLayout(backOpts);

    SSFrame5 = named(new QGroupBox(tr("Image Effects"), this), QStringLiteral("SSFrame5"));
    const QStringList imgTexts{QStringLiteral(" Random"), QStringLiteral(" Custom"),
                               QStringLiteral("Same as Background")};
    auto *img = new QVBoxLayout(SSFrame5);
    for (int i = 0; i < 3; ++i) {
        // Index 0 is "Random", 1 "Custom", 2 "Same as Background"; the three are exclusive as
        // children of SSFrame5.
        optImageEffect[i] = named(new QRadioButton(imgTexts[i], SSFrame5), indexed("optImageEffect", i));
        img->addWidget(optImageEffect[i]);
    }
    cmdEditEffects = named(new QPushButton(tr("Edit ..."), SSFrame5), QStringLiteral("cmdEditEffects"));
    img->addWidget(cmdEditEffects, 0, Qt::AlignLeft);

    SSPanel1 = named(new QGroupBox(tr("Speed"), this), QStringLiteral("SSPanel1"));
    FXLabel1 = named(new QLabel(QStringLiteral("Slow"), SSPanel1), QStringLiteral("FXLabel1"));
    hsbSpeed = named(new QSlider(Qt::Horizontal, SSPanel1), QStringLiteral("hsbSpeed"));
    // Five positions, 0 to 4, with "Slow" at the left end; a page step of 1 makes a click beside
    // the handle move it one notch.
    hsbSpeed->setRange(0, 4);
    hsbSpeed->setPageStep(1);
    hsbSpeed->setTickPosition(QSlider::TicksBelow);
    hsbSpeed->setTickInterval(1);
    FXLabel2 = named(new QLabel(QStringLiteral("Fast"), SSPanel1), QStringLiteral("FXLabel2"));
    auto *speed = new QHBoxLayout(SSPanel1);
    speed->addWidget(FXLabel1);
    speed->addWidget(hsbSpeed, 1);
    speed->addWidget(FXLabel2);

    chkFLASHING = named(new QCheckBox(QStringLiteral("   Use Dithering"), this), QStringLiteral("chkFLASHING"));

    auto *top = new QHBoxLayout;
    top->addWidget(SSFrame4, 3);
    top->addWidget(SSFrame5, 2);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(SSPanel1, 3);
    bottom->addWidget(chkFLASHING, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);
    layout->addStretch(1);
}

// Builds the Music tab: the playlist box and the play order box side by side, split 3 to 2.
MusicTab::MusicTab(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tabMusic"));
    SSFrame6 = named(new QGroupBox(tr("Select Playlist"), this), QStringLiteral("SSFrame6"));
    dbcPlaylist = named(new QComboBox(SSFrame6), QStringLiteral("dbcPlaylist"));
    dbcPlaylist->setEditable(false);
    dbcPlaylist->setMinimumWidth(200);
    cmdEditPlaylist = named(new QPushButton(tr("Edit ..."), SSFrame6), QStringLiteral("cmdEditPlaylist"));
    auto *pl = new QVBoxLayout(SSFrame6);
    pl->addWidget(dbcPlaylist);
    pl->addWidget(cmdEditPlaylist, 0, Qt::AlignLeft);
    pl->addStretch(1);

    SSFrame7 = named(new QGroupBox(tr("Play Order"), this), QStringLiteral("SSFrame7"));
    // Here index 0 is "Random" and 1 "In Order", the reverse of optSequence on the Display tab.
    optPlayOrder[0] = named(new QRadioButton(QStringLiteral(" Random"), SSFrame7), indexed("optPlayOrder", 0));
    optPlayOrder[1] = named(new QRadioButton(QStringLiteral(" In Order"), SSFrame7), indexed("optPlayOrder", 1));
    chkLoop = named(new QCheckBox(QStringLiteral("Play only one time"), SSFrame7), QStringLiteral("chkLoop"));
    auto *po = new QVBoxLayout(SSFrame7);
    po->addWidget(optPlayOrder[0]);
    po->addWidget(optPlayOrder[1]);
    po->addWidget(chkLoop);
    po->addStretch(1);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(SSFrame6, 3);
    layout->addWidget(SSFrame7, 2);
}

// Builds the About tab: the icon beside the name and text labels, with the three buttons along the
// bottom.
AboutTab::AboutTab(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tabAbout"));
    picture = named(new QLabel(this), QStringLiteral("imgAbout"));
    picture->setFixedSize(64, 64);
    const QIcon icon = resources::icon(QStringLiteral("orvico"));
    // The pixmap is asked for at the widget's device pixel ratio so the 64 by 64 label gets enough
    // pixels on a scaled screen.
    picture->setPixmap(icon.pixmap(QSize(64, 64), devicePixelRatioF()));
    lblMisc[0] = named(new QLabel(QStringLiteral("Orvane Version 2.0"), this), indexed("lblMisc", 3));
    QFont big = lblMisc[0]->font();
    // One and a half times the label's font, for example 10 points becomes 15.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    lblMisc[0]->setFont(big);
    lblMisc[1] = named(new QLabel(QStringLiteral("32 bit version for Windows 95"), this), indexed("lblMisc", 4));
    lblMisc[2]
        = named(new QLabel(tr("Pictures, music and program by the Orvane developers"), this), indexed("lblMisc", 5));
    lblMisc[2]->setWordWrap(true);

    cmdSystem = named(new QPushButton(tr("System Info"), this), QStringLiteral("cmdSystem"));
    cmdThemePack = named(new QPushButton(tr("Theme Packs"), this), QStringLiteral("cmdThemePack"));
    cmdWeb = named(new QPushButton(tr("Visit us on the Web"), this), QStringLiteral("cmdWeb"));
    cmdWeb->setIcon(resources::icon(QStringLiteral("earth")));
    cmdWeb->setIconSize(QSize(24, 24));

    auto *texts = new QVBoxLayout;
    texts->addWidget(lblMisc[0]);
    texts->addWidget(lblMisc[1]);
    texts->addSpacing(6);
    texts->addWidget(lblMisc[2]);
    texts->addStretch(1);
    auto *top = new QHBoxLayout;
    // Keeps the icon at the top when the text column grows taller than it.
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdSystem);
    buttons->addWidget(cmdThemePack);
    buttons->addStretch(1);
    buttons->addWidget(cmdWeb);
    auto *layout = new QVBoxLayout(this);
    // The top row takes all spare height, so the buttons stay at the bottom of the tab.
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
}
