// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <functional>
#include <vector>

#include <QMargins>
#include <QWidget>

#include "ui/layout/browsergeometry.h"
#include "engine/thumbnailloader.h"
#include "ui/browser/browserhost.h"
#include "ui/browser/thumbnailgrid.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QScrollBar;

// The thumbnail browser: every picture of the current set as an 80 x 60 thumbnail with its
// name, in a grid that fills the work area or lies as a strip along a screen edge. The user
// picks a picture with mouse or keys and sets it as the wallpaper. Thumbnails are made on
// worker threads for the rows in view, and may be kept as ".TMN" files next to the pictures.
// Closing destroys the window. Interface thread only; the workers never see it.
class frmThumbnail : public QWidget
{
    Q_OBJECT
public:
    // `workers` 0: one thumbnail worker per core.
    explicit frmThumbnail(BrowserHost &host, int workers = 0, ThumbnailLoader::MakeFunction make = {});
    ~frmThumbnail() override;

    // Controls, named as the rest of the program knows them.
    ThumbnailGrid *grid = nullptr;
    QWidget *picFocus = nullptr;
    QScrollBar *VScroll1 = nullptr;
    QWidget *shpPanel = nullptr;
    QLabel *lbInstruction = nullptr;
    QCheckBox *ckSaveThumbnail = nullptr;
    QPushButton *btSetWall = nullptr;
    QPushButton *btExit = nullptr;
    QMenu *mnPopup2 = nullptr;
    std::array<QAction *, 6> mnThumbnailPos{};
    QAction *mnShowFileName = nullptr;
    // Shown only when the picture right-clicked is one the user excluded.
    QAction *mnTakeBackSeparator = nullptr;
    QAction *mnTakeBack = nullptr;
    QAction *mnClose = nullptr;

    // Window state.
    int ThumbnailCount() const { return int(m_entries.size()); }
    bool ListLoaded = false;
    bool FullLayout = true;
    bool SavingThumbnails = false;
    const GridGeometry &Geometry() const { return m_geometry; }
    const std::vector<ThumbnailEntry> &Entries() const { return m_entries; }
    int LabelHeight() const { return m_labelHeight; }
    int Position() const { return m_position; }
    // True while a grid pass runs (from its start until its last thumbnail is handed over).
    bool Loading() const { return m_loading; }
    // True while the selection frame is drawn.
    bool SelectFrameShown() const { return m_frameShown; }
    // Thumbnails held as images: those in view and this many screens of them before and
    // after; the rest only packed.
    static constexpr int DecodedScreens = 2;
    int DecodedCount() const { return int(m_decoded.size()); }

    // Operations of the window.
    void AdjustWindowPos(int position);
    // The placement in force made again (the window manager's frame became known).
    void PlaceAgain();
    void SelectThumbnail(int index, int button);
    void RefreshThumbnailGrid();
    void UpdateBrowserCaption();
    // The blinking of the selection frame, driven by the main window's timer.
    void ShowSelectFrame(bool shown);

    // Handlers.
    void btSetWall_Click();
    void btExit_Click();
    void ckSaveThumbnail_Click();
    void mnThumbnailPos_Click(int index);
    void mnShowFileName_Click();
    // The picture the menu was opened on goes back into its set's rotation.
    void mnTakeBack_Click();
    void VScroll1_Change();

    // The yes/no questions of the cache handling (tests answer them).
    std::function<bool(const QString &question)> Ask;

Q_SIGNALS:
    // The loading of the thumbnails in view has ended (done or stopped).
    void LoadingFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateControls();
    void CreateMenu();
    void Form_Activate();
    void LoadList();
    bool HandleKey(int key);
    void StartLoading();
    void KeepDecodedNear(int first, int end);
    void ThumbnailLoaded(int index, const QImage &thumbnail);
    void EndLoading();
    // `index`: the thumbnail right-clicked (-1: none).
    void PopupMenu(QPoint globalPosition, int index = -1);
    // The picture's file name as the set lists it.
    QString EntryName(int index) const;
    void SavePosition(int position);
    void SetFrameVisible(bool visible);
    bool SelectedInView() const;
    QString SelectedPath() const;
    bool AskYesNo(const QString &question);
    // Unchecking the cache switch: the cache files of the set's folder, after asking. False
    // when there was none, the user declined, or the folder did not answer.
    bool DeleteCacheFiles();

    BrowserHost &m_host;
    SharedState &m_state;
    ThumbnailLoader *m_loader = nullptr;
    std::vector<ThumbnailEntry> m_entries;
    // The entries whose image is set, and the range of indexes allowed one.
    std::vector<int> m_decoded;
    int m_decodedFirst = 0;
    int m_decodedEnd = 0;
    GridGeometry m_geometry;
    int m_labelHeight = 0;
    int m_position = 0;
    bool m_activated = false;
    // The frame the window was last placed by: a window manager frames the window only after
    // it is shown, and the placement is made again with the frame (a few times at most, should
    // the frame keep changing).
    QMargins m_placedFrame;
    int m_framePlacements = 0;
    bool m_watchingFrame = false;
    bool m_frameShown = false;
    bool m_loading = false;
    // The set's folder (or archive) answered the listing of this opening.
    bool m_setAnswered = false;
    // The thumbnail the pop-up menu was last opened on (-1: none).
    int m_menuIndex = -1;
};
