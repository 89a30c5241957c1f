// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;

// The five tabs of the settings dialog. Each builds its own controls; the
// dialog composes them and moves values between them and the settings
// record. Control names are the objectNames ("chkOptions(0)" ...).

class GeneralTab : public QWidget
{
    Q_OBJECT
public:
    explicit GeneralTab(QWidget *parent = nullptr);

    QListView *dblCollections = nullptr;
    QPushButton *cmdEditCollection = nullptr;
    // Folder collections: add, remove, what the chosen one holds, and the
    // reading of folders with its progress.
    QPushButton *cmdAddFolder = nullptr;
    QPushButton *cmdRemoveFolder = nullptr;
    QCheckBox *chkSubfolders = nullptr;
    QLabel *lblFolder = nullptr;
    QLabel *lblReading = nullptr;
    QProgressBar *prgReading = nullptr;
    QPushButton *cmdCancelReading = nullptr;
    QGroupBox *SSFrame1 = nullptr;
    std::array<QCheckBox *, 2> chkOptions{};
    QLabel *lblCorner = nullptr; // lblMisc(2)
    // Index 1 to 4 (top left, top right, bottom right, bottom left); 0 unused.
    std::array<QToolButton *, 5> btnCorner{};
    QButtonGroup *cornerGroup = nullptr;
};

class DisplayTab : public QWidget
{
    Q_OBJECT
public:
    explicit DisplayTab(QWidget *parent = nullptr);

    QLabel *lblWait = nullptr; // lblMisc(0)
    QLineEdit *txtDelay = nullptr;
    QLabel *lblSeconds = nullptr; // lblMisc(1)
    QGroupBox *SSFrame2 = nullptr;
    std::array<QCheckBox *, 4> chkDisplay{};
    QGroupBox *SSFrame3 = nullptr;
    std::array<QRadioButton *, 3> optSequence{};
    QPushButton *cmdEditSequence = nullptr;
};

class EffectsTab : public QWidget
{
    Q_OBJECT
public:
    explicit EffectsTab(QWidget *parent = nullptr);

    QGroupBox *SSFrame4 = nullptr;
    QComboBox *cbBackEffect = nullptr;
    std::array<QRadioButton *, 2> optBackEffect{};
    QGroupBox *SSFrame5 = nullptr;
    std::array<QRadioButton *, 3> optImageEffect{};
    QPushButton *cmdEditEffects = nullptr;
    QGroupBox *SSPanel1 = nullptr;
    QLabel *FXLabel1 = nullptr;
    QSlider *hsbSpeed = nullptr;
    QLabel *FXLabel2 = nullptr;
    QCheckBox *chkFLASHING = nullptr;
};

class MusicTab : public QWidget
{
    Q_OBJECT
public:
    explicit MusicTab(QWidget *parent = nullptr);

    QGroupBox *SSFrame6 = nullptr;
    QComboBox *dbcPlaylist = nullptr;
    QPushButton *cmdEditPlaylist = nullptr;
    QGroupBox *SSFrame7 = nullptr;
    std::array<QRadioButton *, 2> optPlayOrder{};
    QCheckBox *chkLoop = nullptr;
};

class AboutTab : public QWidget
{
    Q_OBJECT
public:
    explicit AboutTab(QWidget *parent = nullptr);

    QLabel *picture = nullptr;
    std::array<QLabel *, 3> lblMisc{}; // lblMisc(3) to lblMisc(5)
    QPushButton *cmdSystem = nullptr;
    QPushButton *cmdThemePack = nullptr;
    QPushButton *cmdWeb = nullptr;
};
