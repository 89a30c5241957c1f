// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ActivationRefresh.h"
#include "PreviewQueue.h"
#include "frmBack.h"
#include "frmMarquee.h"
#include "frmSelect.h"

#include "ImageEdits.h"

#include "store/BoundListModel.h"
#include "store/DataSource.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class FxImage;
class FxLabel;
class QComboBox;
class QPushButton;
class QScrollBar;
class QTimer;
struct AppContext;
namespace config {
struct HelpContext;
class PatientWriter;
} // namespace config
namespace slide {
class SlideChange;
}

namespace library {
class PreviewStage;
class LoaderPictures;
} // namespace library

// The Collection Editor: browses the pictures of one collection in a live
// preview that presents each picture as the show does (background, frame,
// picture, caption, through the show's own slide steps, at a slower pace),
// sets a picture's effect and frame style, and adds or replaces pictures in
// the private collections. Closing only hides it.
class frmEdit : public QWidget
{
    Q_OBJECT
public:
    explicit frmEdit(AppContext &context, config::HelpContext &help, QWidget *parent = nullptr);
    ~frmEdit() override;

    store::DataSource dbImages;
    store::DataSource dbBackgrounds;
    store::DataSource dbCollections;

    bool SkipNextActivate = false;
    bool TookMainSelection = false;

    static constexpr int WindowTopic = 1026;

    // The collection chosen in the settings dialog's list, taken over once on
    // the first activation; the dialog hands it in (empty: none).
    void setMainSelection(std::function<QString()> boundValue) { m_mainSelection = std::move(boundValue); }

    // Chooses a collection by its ID (the bound value's change).
    void chooseCollection(const QString &boundValue);
    // The picture at this position of the collection (the slider's value).
    void setPosition(int position);
    // Presents the current picture (queued while a preview runs).
    void PreviewSlide();
    bool previewRunning() const;
    // True while a picture of the chosen collection is current.
    bool hasCurrentPicture() const;
    QString collectionValue() const { return m_collections ? m_collections->boundValue() : QString(); }

    // Add Image and Replace Image. The chooser and the marquee editor are
    // modal; the flows are also callable directly (tests, measurements).
    void AddImage();
    void ReplaceImage();
    void EditMarquee();

    // What the Background Browser uses: try a background behind the preview's
    // picture (nothing stored), give the preview back the picture's own
    // background, and note a stored change.
    void tryBackground(const QImage &picture);
    void backgroundsChanged();
    void backgroundApplied(qint64 id);

    frmBack *backgroundBrowser() const { return m_back; }
    void setBackgroundBrowser(frmBack *back) { m_back = back; }
    frmSelect *chooser();
    frmMarquee *marqueeEditor();

    // The size the preview's pictures are decoded at (device pixels).
    QSize previewDeviceSize() const;

    // Every write of this window (and of its Background Browser's Apply)
    // waits this long for a database that another program holds.
    void setWritePatience(int ms);
    // True while a write waits for the database.
    bool writeWaiting() const;
    // Gives the shown picture the background `backgroundId` (Apply).
    void applyBackground(qint64 backgroundId);

Q_SIGNALS:
    // A preview has its background, picture and caption in place.
    void previewShown(int position);
    // A preview started (the picture at `position` is being presented).
    void previewStarted(int position);

protected:
    void showEvent(QShowEvent *event) override;
    // Unload (the settings dialog closes every window): the placement is kept.
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void openData();
    void buildControls();
    void layOut();
    void buildPreview();
    void connectSignals();
    void installHelp();
    void activate();
    void collectionChosen(bool byClick);
    void sliderChanged(int value);
    void startPreview(int position);
    void flushWaitingPreview();
    void stopPreviews();
    void showBusy();
    void previewFinished();
    void listChosen(const QString &field, int position);
    void closeEditor();
    void updateButtons();
    QString chooseAcceptableFile();
    void backFromModal();
    int pictureCount() const;
    qint64 currentImageId() const;
    // Shows the marquee editor with `initial` in its boxes, the keyboard in
    // the first; gives the boxes' texts afterwards.
    library::Captions askCaptions(const library::Captions &initial, bool *accepted = nullptr);
    // Writes to picture `id` through the patient writer, then previews it.
    void writePicture(qint64 id, std::function<store::Status(store::RecordSet &)> change,
                      std::function<void(store::Status)> after = {});
    // Previews picture `id` (or, when it is gone, the slider's position).
    void showImage(qint64 id);

    AppContext &m_ctx;
    config::HelpContext &m_help;
    std::function<QString()> m_mainSelection;
    store::BoundListModel *m_collections = nullptr;
    library::PreviewStage *m_stage = nullptr;
    library::LoaderPictures *m_pictures = nullptr;
    slide::SlideChange *m_change = nullptr;
    library::PreviewQueue m_queue;
    QTimer *m_startTimer = nullptr;
    QElapsedTimer m_sinceStart;
    QPointer<frmBack> m_back;
    QPointer<frmSelect> m_select;
    QPointer<frmMarquee> m_marquee;
    qint32 m_lastRandomEffect = 0;
    int m_lastSliderValue = 0;
    int m_shownPosition = 0;
    bool m_sliderBusy = false;
    bool m_settingLists = false;
    bool m_reloading = false;
    bool m_placed = false;
    bool m_pointerBusy = false;
    config::PatientWriter *m_writer = nullptr;
    std::pair<qint64, QByteArray> m_backBytes; // the last background read, by ID
    // Texts typed for a write that stored nothing, offered again by the
    // next Add (imageId 0) or by the next caption edit of that picture.
    struct Unsaved
    {
        qint64 imageId = 0;
        library::Captions captions;
    };
    std::optional<Unsaved> m_unsaved;
    library::ActivationRefresh m_refresh{[this] { activate(); }};

    QComboBox *dbcCollections = nullptr;
    QScrollBar *vsbEditor = nullptr;
    FxImage *fxBack = nullptr;
    FxImage *fxPic = nullptr;
    FxLabel *fxMarquee = nullptr;
    // Which picture the preview presents: "7 of 15" and its file's name (or
    // "stored picture"), set as each preview starts.
    FxLabel *lblPicture = nullptr;
    QComboBox *cbEffects = nullptr;
    QComboBox *cbFrameStyle = nullptr;
    FxLabel *FXLabel3 = nullptr;
    FxLabel *FXLabel1 = nullptr;
    QPushButton *cmdAddImage = nullptr;
    QPushButton *cmdReplaceImage = nullptr;
    QPushButton *cmdBackgrounds = nullptr;
    QPushButton *cmdHelp = nullptr;
    QPushButton *cmdExit = nullptr;
};

// Loads the Collection Editor (and its Background Browser) hidden and
// registers both; the settings dialog's factory for it.
QWidget *createCollectionEditor(AppContext &context, config::HelpContext &help);
