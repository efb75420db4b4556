// SPDX-License-Identifier: MIT
// The browser window: its controls, the first activation that lists the pictures, and the
// grid pass that lays the thumbnails out and has the ones in view made.
#include "ui/browser/frmthumbnail.h"

#include <algorithm>
#include <memory>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

#include "core/messages.h"
#include "core/settings.h"
#include "core/strings.h"
#include "engine/thumbnailloader.h"
#include "engine/thumbnailpack.h"
#include "platform/twips.h"
#include "ui/forms/form.h"
#include "sources/exclusions.h"
#include "sources/picturelist.h"
#include "sources/setsource.h"
#include "sources/thumbnailcachefile.h"

namespace {

const QString ChooseText = QStringLiteral("* 画像を選んでください。（右クリックで表示変更）");
const QString LoadingText = QStringLiteral("* 一覧イメージを読込み中 ... （Escキーで中止）");

// The messages of a read of the set, kept to be shown on the interface thread once it is done.
class KeptMessages final : public MessageSink
{
public:
    void Critical(const QString &text) override { m_messages.append({true, text}); }
    void Warning(const QString &text) override { m_messages.append({false, text}); }
    void ShowOn(MessageSink &sink) const
    {
        for (const auto &[critical, text] : m_messages) {
            if (critical)
                sink.Critical(text);
            else
                sink.Warning(text);
        }
    }

private:
    QList<std::pair<bool, QString>> m_messages;
};

// What an opening reads of the set, owned by the read: it may outlive the window.
struct SetListing
{
    SharedState set;
    KeptMessages messages;
    bool cacheFiles = false;
};

} // namespace

frmThumbnail::frmThumbnail(BrowserHost &host, int workers, ThumbnailLoader::MakeFunction make)
    : QWidget(nullptr), m_host(host), m_state(host.State())
{
    m_loader = new ThumbnailLoader(workers, this, std::move(make));
    connect(m_loader, &ThumbnailLoader::Loaded, this, &frmThumbnail::ThumbnailLoaded);
    connect(m_loader, &ThumbnailLoader::Finished, this, &frmThumbnail::EndLoading);
    CreateControls();
    CreateMenu();
}

frmThumbnail::~frmThumbnail()
{
    // Only cancels: a worker still making a picture hands it to nobody.
    delete m_loader;
    m_loader = nullptr;
}

void frmThumbnail::CreateControls()
{
    form::InitForm(this);
    // A sizable tool window without minimise or maximise box and without a task bar entry.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("壁紙の一覧"));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    // Created tiny and above the screen; the first activation places it.
    setGeometry(platform::TwipsRect(0, -600, 285, 60));

    // Two lines of name under each thumbnail.
    m_labelHeight = 2 * QFontMetrics(font()).height();

    grid = new ThumbnailGrid(m_entries, this);
    connect(grid, &ThumbnailGrid::ThumbnailPressed, this,
            [this](int index, int button) { SelectThumbnail(index, button); });
    connect(grid, &ThumbnailGrid::ThumbnailDoubleClicked, this, [this](int) { btSetWall_Click(); });
    connect(grid, &ThumbnailGrid::MenuRequested, this, [this](QPoint at) { PopupMenu(at); });

    // Holds the keyboard focus from just outside the visible area.
    picFocus = new QWidget(this);
    picFocus->setFocusPolicy(Qt::StrongFocus);
    picFocus->setGeometry(-ThumbnailWidth, -ThumbnailHeight, ThumbnailWidth, ThumbnailHeight);

    VScroll1 = new QScrollBar(Qt::Vertical, this);
    VScroll1->setMaximum(1);
    // Dragging the box scrolls once it is released.
    VScroll1->setTracking(false);
    VScroll1->hide();
    connect(VScroll1, &QScrollBar::valueChanged, this, &frmThumbnail::VScroll1_Change);

    shpPanel = new QWidget(this);
    shpPanel->setAutoFillBackground(true);
    QPalette face = shpPanel->palette();
    face.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    shpPanel->setPalette(face);
    shpPanel->resize(width(), platform::TwipsSize(0, 525).height());

    lbInstruction = new QLabel(ChooseText, shpPanel);
    QPalette blue = lbInstruction->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    lbInstruction->setPalette(blue);
    lbInstruction->setTextFormat(Qt::PlainText);

    ckSaveThumbnail = new QCheckBox(QStringLiteral("一覧イメージを保存(&S)"), shpPanel);
    ckSaveThumbnail->setToolTip(
        QStringLiteral("壁紙一覧の縮小イメージを、壁紙ファイルと同じ場所に保存します"));
    connect(ckSaveThumbnail, &QCheckBox::toggled, this, &frmThumbnail::ckSaveThumbnail_Click);

    btSetWall = new QPushButton(QStringLiteral("壁紙に設定(&T)"), shpPanel);
    btSetWall->resize(platform::TwipsSize(1455, 375));
    btSetWall->setDefault(true);
    btSetWall->setEnabled(false);
    btSetWall->setToolTip(QStringLiteral("選択した画像を壁紙に設定します"));
    connect(btSetWall, &QPushButton::clicked, this, &frmThumbnail::btSetWall_Click);

    btExit = new QPushButton(QStringLiteral("閉じる(&C)"), shpPanel);
    btExit->resize(platform::TwipsSize(975, 375));
    btExit->setEnabled(false);
    btExit->setToolTip(QStringLiteral("壁紙の選択を中止します"));
    connect(btExit, &QPushButton::clicked, this, &frmThumbnail::btExit_Click);

    // The window sees every key before the control that has the focus.
    for (QWidget *control : std::initializer_list<QWidget *>{picFocus, VScroll1, ckSaveThumbnail,
                                                             btSetWall, btExit})
        control->installEventFilter(this);
}

void frmThumbnail::CreateMenu()
{
    mnPopup2 = new QMenu(QStringLiteral("表示(&V)"), this);
    const char16_t *captions[] = {u"全画面表示(&F)", u"-", u"画面上端(&T)", u"画面下端(&B)",
                                  u"画面左端(&L)", u"画面右端(&R)"};
    for (int i = 0; i < 6; ++i) {
        if (i == 1) {
            mnThumbnailPos[i] = mnPopup2->addSeparator();
            continue;
        }
        mnThumbnailPos[i] = mnPopup2->addAction(QString::fromUtf16(captions[i]));
        mnThumbnailPos[i]->setCheckable(true);
        connect(mnThumbnailPos[i], &QAction::triggered, this, [this, i] { mnThumbnailPos_Click(i); });
    }
    mnThumbnailPos[0]->setChecked(true);
    mnPopup2->addSeparator();
    mnShowFileName = mnPopup2->addAction(QStringLiteral("画像名を表示(&N)"));
    mnShowFileName->setCheckable(true);
    mnShowFileName->setChecked(true);
    connect(mnShowFileName, &QAction::triggered, this, &frmThumbnail::mnShowFileName_Click);
    mnPopup2->addSeparator();
    mnTakeBack = mnPopup2->addAction(QStringLiteral("表示しないを取り消す(&U)"));
    mnTakeBack->setVisible(false);
    connect(mnTakeBack, &QAction::triggered, this, &frmThumbnail::mnTakeBack_Click);
    mnTakeBackSeparator = mnPopup2->addSeparator();
    mnTakeBackSeparator->setVisible(false);
    mnClose = mnPopup2->addAction(QStringLiteral("閉じる(&C)"));
    connect(mnClose, &QAction::triggered, this, &frmThumbnail::btExit_Click);
}

void frmThumbnail::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Without a window manager a shown window may never become active: showing counts too.
    Form_Activate();
}

void frmThumbnail::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
    QWidget::changeEvent(event);
}

void frmThumbnail::Form_Activate()
{
    m_host.HideMainWindow();
    m_state.BrowserOpen = true;
    if (!m_activated) {
        m_activated = true;
        // After the window has been shown, as its activation would come.
        QMetaObject::invokeMethod(this, &frmThumbnail::LoadList, Qt::QueuedConnection);
        return;
    }
    if (picFocus->isEnabled())
        picFocus->setFocus();
}

void frmThumbnail::LoadList()
{
    mnShowFileName->setChecked(ShowFileNameSetting());
    AdjustWindowPos(PlacementFromStored(PositionSetting()));
    // What a killed earlier run left beside the pictures, away from this thread: the folder
    // may lie on a mount that does not answer.
    std::thread([folder = m_state.SetFolder] {
        sources::ThumbnailCacheFile::RemoveStaleTemporaries(folder);
    }).detach();

    lbInstruction->clear();
    for (QWidget *control : std::initializer_list<QWidget *>{ckSaveThumbnail, btExit, btSetWall})
        control->setEnabled(false);
    const QPointer<frmThumbnail> self(this);
    QCoreApplication::processEvents();
    if (!self || !isVisible())
        return;
    setCursor(Qt::WaitCursor);

    // The set is read through the host, where a folder that stops answering holds up only
    // that read: the window then says so in its grid, and everything else goes on answering.
    auto listing = std::make_shared<SetListing>();
    listing->set = m_state;
    const int order = m_host.DateOrderSelected() ? OrderDate : OrderName;
    m_setAnswered = m_host.ReadSet(
        [listing, order] {
            // Excluded pictures too, faded, so that one can be taken back; read afresh at every
            // opening, since the tray or a later start may have excluded one since.
            BuildPictureList(listing->set, order, listing->messages, true);
            // Any cache file turns the switch on, a user's own "notes.tmn" too; the deletion
            // takes only those of the pictures.
            listing->cacheFiles = !sources::ThumbnailCacheFile::NamesIn(listing->set.SetFolder).isEmpty();
        },
        QStringLiteral("listing for the browser ") + m_state.SetFolder + m_state.SetArchiveName);
    // Closed while the read was waited for.
    if (!self || !isVisible())
        return;
    if (m_setAnswered) {
        // A read given up on may still write into its listing: only a finished one is used.
        m_state.PictureList = std::move(listing->set.PictureList);
        ckSaveThumbnail->setChecked(listing->cacheFiles);
        listing->messages.ShowOn(m_host.Messages());
        if (!self || !isVisible())
            return;
    }
    const QSet<QString> excluded =
        sources::ExcludedPictures::Load(m_state.WorkFolder).Of(SetSpec::Current(m_state).Text());
    const QString current = m_host.WallpaperCaption();
    const auto count = std::size_t(m_state.PictureCount());
    m_entries.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const QString &name = m_state.PictureList[i].name;
        ThumbnailEntry &entry = m_entries[i];
        entry.caption = EscapeAmpersands(NameWithoutExtension(name));
        entry.tag = NameExtension(name);
        entry.excluded = excluded.contains(name);
        if (entry.caption == current)
            m_state.SelectedThumbnail = std::ptrdiff_t(i);
    }
    m_state.ReleasePictureList();
    // A selection kept from an earlier, longer list is brought into this one.
    m_state.SelectedThumbnail =
        std::clamp<std::ptrdiff_t>(m_state.SelectedThumbnail, 0, std::max<std::ptrdiff_t>(0, count - 1));
    unsetCursor();

    shpPanel->raise();
    {
        const QSignalBlocker quiet(VScroll1);
        VScroll1->setMaximum(int(count));
        VScroll1->setValue(int(m_state.SelectedThumbnail));
    }
    ListLoaded = true;
    grid->SetEmpty(!m_setAnswered ? ThumbnailGrid::Empty::NoAnswer
                   : count == 0   ? ThumbnailGrid::Empty::NoPictures
                                  : ThumbnailGrid::Empty::NotSaid);
    RefreshThumbnailGrid();
    SelectThumbnail(int(m_state.SelectedThumbnail), 0);
    if (picFocus->isEnabled())
        picFocus->setFocus();
}

void frmThumbnail::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    RefreshThumbnailGrid();
}

void frmThumbnail::RefreshThumbnailGrid()
{
    const bool showNames = mnShowFileName->isChecked();
    if (!isVisible() || !ListLoaded || !GridFitsClient(size(), VScroll1->width(), showNames))
        return;

    m_state.ThumbnailsLoading = true;
    m_loading = true;
    setCursor(Qt::BusyCursor);
    m_host.DisableTimer();
    SetFrameVisible(false);
    VScroll1->setEnabled(false);

    if (FullLayout) {
        const bool full = m_position == PlaceFull;
        const int panelHeight = shpPanel->height();
        VScroll1->setGeometry(width() - VScroll1->width(), 0, VScroll1->width(),
                              full ? height() - panelHeight + 1 : height());
        VScroll1->show();
        shpPanel->setGeometry(0, VScroll1->height(), width() + 1, panelHeight);
        const auto middle = [panelHeight](QWidget *w) { return (panelHeight - w->height()) / 2; };
        lbInstruction->adjustSize();
        lbInstruction->move(platform::TwipsSize(180, 0).width(), middle(lbInstruction));
        btExit->move(width() - 8 - btExit->width(), middle(btExit));
        btSetWall->move(btExit->x() - 8 - btSetWall->width(), btExit->y());
        ckSaveThumbnail->adjustSize();
        ckSaveThumbnail->move(btSetWall->x() - ckSaveThumbnail->width(), middle(ckSaveThumbnail));

        m_geometry = ComputeThumbnailGrid(VScroll1->x(), VScroll1->height(), m_labelHeight,
                                          showNames, ThumbnailCount());
        grid->setGeometry(0, 0, VScroll1->x(), VScroll1->height());
        {
            // The placement below follows anyway: a value clamped by the new maximum needs
            // no pass of its own.
            const QSignalBlocker quiet(VScroll1);
            VScroll1->setMaximum(m_geometry.scrollMaximum);
            VScroll1->setSingleStep(m_geometry.smallChange);
            VScroll1->setPageStep(m_geometry.largeChange);
        }
        for (QWidget *control : std::initializer_list<QWidget *>{btExit, btSetWall, ckSaveThumbnail})
            control->setEnabled(false);
    }

    const int first = VScroll1->value();
    grid->SetLayout(m_geometry, first, GridViewEnd(m_geometry, first, showNames, ThumbnailCount()),
                    showNames, m_labelHeight);
    StartLoading();

    raise();
    const bool scrolls = m_geometry.columns * m_geometry.rows < ThumbnailCount();
    VScroll1->setEnabled(scrolls);
    if (FullLayout) {
        // The grid is placed: the window answers at once while the thumbnails arrive.
        btExit->setEnabled(true);
        btSetWall->setEnabled(true);
        if (!scrolls) {
            const QSignalBlocker quiet(VScroll1);
            VScroll1->setValue(0);
            grid->SetLayout(m_geometry, 0, GridViewEnd(m_geometry, 0, showNames, ThumbnailCount()),
                            showNames, m_labelHeight);
            SelectThumbnail(0, 0);
        }
    }
    if (picFocus->isEnabled())
        picFocus->setFocus();
}

void frmThumbnail::StartLoading()
{
    m_state.LoadCancelRequested = false;
    lbInstruction->setText(LoadingText);
    lbInstruction->adjustSize();
    m_loader->SetCacheOn(ckSaveThumbnail->isChecked());
    KeepDecodedNear(grid->First(), grid->End());
    // Everything in view not loaded yet, also what an interrupted pass still has queued: the
    // loader keeps those and leaves out the ones already on their way.
    std::vector<ThumbnailLoader::Job> jobs;
    for (int i = grid->First(); i < grid->End(); ++i) {
        ThumbnailEntry &entry = m_entries[std::size_t(i)];
        if (!entry.image.isNull())
            continue;
        if (!entry.packed.isEmpty()) {
            // Seen before: shown again without going back to the picture.
            entry.image = UnpackThumbnail(entry.packed);
            if (!entry.image.isNull()) {
                m_decoded.push_back(i);
                grid->UpdateThumbnail(i);
                continue;
            }
        }
        ThumbnailLoader::Job job;
        job.index = i;
        job.request.folder = m_state.SetFolder;
        job.request.name = UnescapeAmpersands(m_entries[std::size_t(i)].caption)
                           + m_entries[std::size_t(i)].tag;
        job.request.isArchive = m_state.SetIsArchive;
        job.request.archiveName = m_state.SetArchiveName;
        job.request.workFolder = m_state.WorkFolder;
        jobs.push_back(std::move(job));
    }
    // What was queued for rows no longer in view is dropped here.
    m_loader->Load(std::move(jobs));
}

void frmThumbnail::KeepDecodedNear(int first, int end)
{
    // A few screens either way: scrolling back and forth nearby shows them at once, while
    // 20,000 pictures seen hold 3 kB each rather than 19.
    const int margin = DecodedScreens * std::max(1, end - first);
    m_decodedFirst = std::max(0, first - margin);
    m_decodedEnd = end + margin;
    std::erase_if(m_decoded, [this](int index) {
        if (index >= m_decodedFirst && index < m_decodedEnd)
            return false;
        m_entries[std::size_t(index)].image = QImage();
        return true;
    });
}

void frmThumbnail::ThumbnailLoaded(int index, const QImage &thumbnail)
{
    if (index < 0 || index >= ThumbnailCount())
        return;
    ThumbnailEntry &entry = m_entries[std::size_t(index)];
    entry.unreadable = thumbnail.isNull();
    if (!thumbnail.isNull()) {
        entry.packed = PackThumbnail(thumbnail);
        // Scrolled far past while it was made: kept packed only. Without its packed form it
        // is kept as it is, or it would be made again.
        if ((index >= m_decodedFirst && index < m_decodedEnd) || entry.packed.isEmpty()) {
            if (entry.image.isNull())
                m_decoded.push_back(index);
            entry.image = thumbnail;
        }
    }
    grid->UpdateThumbnail(index);
}

void frmThumbnail::EndLoading()
{
    if (!m_loading || m_loader->Busy())
        return;
    m_loading = false;
    m_state.ThumbnailsLoading = false;
    unsetCursor();
    if (ThumbnailCount() > 0 && SelectedInView()) {
        m_host.EnableTimer();
        SetFrameVisible(true);
    }
    // Nothing is saved into, nor deleted from, a folder that did not answer the listing.
    if (ListLoaded && m_setAnswered)
        ckSaveThumbnail->setEnabled(true);
    lbInstruction->setText(ChooseText);
    lbInstruction->adjustSize();
    Q_EMIT LoadingFinished();
}

bool frmThumbnail::SelectedInView() const
{
    return GridShowsWholly(m_geometry, VScroll1->value(), int(m_state.SelectedThumbnail));
}

void frmThumbnail::VScroll1_Change()
{
    if (!FullLayout) {
        QCoreApplication::processEvents();
        return;
    }
    FullLayout = false;
    RefreshThumbnailGrid();
    FullLayout = true;
}

void frmThumbnail::closeEvent(QCloseEvent *event)
{
    m_loader->Cancel();
    // Closing ends the pass: nothing of it may touch the window from here on.
    m_loading = false;
    m_state.BrowserOpen = false;
    m_state.ThumbnailsLoading = false;
    m_state.LoadCancelRequested = false;
    // The timer also drives the periodic change: it must not stay off once the browser is gone.
    m_host.EnableTimer();
    event->accept();
}
