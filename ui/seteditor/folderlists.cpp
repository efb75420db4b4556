// SPDX-License-Identifier: MIT
#include "ui/seteditor/folderlists.h"

#include <QKeyEvent>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QStyle>
#include <QStyledItemDelegate>

#include "ui/seteditor/offthread.h"

namespace {

// Data roles on each folder item: its indentation in steps, and the full path that a click or
// Space opens.
constexpr int DepthRole = Qt::UserRole + 1;
constexpr int PathRole = Qt::UserRole + 2;

// Draws each folder one step further in than the folder it lies in.
class IndentDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem shifted(option);
        // The whole cell, selection included, starts one step further right per level; at depth 0
        // it does not move.
        shifted.rect.setLeft(option.rect.left() + Step(option) * index.data(DepthRole).toInt());
        QStyledItemDelegate::paint(painter, shifted, index);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The width hint grows by the same amount, so the shifted text is not cut off at the
        // right.
        size.rwidth() += Step(option) * index.data(DepthRole).toInt();
        return size;
    }

private:
    static int Step(const QStyleOptionViewItem &option) { return option.fontMetrics.height() / 2 + 2; }
};

// One listing function for every FolderList; while it is empty, the real file system is listed.
std::function<folderlisting::Listing(const QString &)> &ListingOverride()
{
    static std::function<folderlisting::Listing(const QString &)> listing;
    return listing;
}

QString Join(const QString &folder, const QString &name)
{
    // Avoids a double slash after the root: Join("/", "home") gives "/home", and Join("/home",
    // "a") gives "/home/a".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

DriveList::DriveList(QWidget *parent) : QComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Changes that SetPlaces and ShowFolder make themselves raise m_showing, so only the
        // user's own choice emits driveChosen.
        if (!m_showing && index >= 0 && index < int(m_places.size()))
            Q_EMIT driveChosen(m_places[std::size_t(index)].path);
    });
}

void DriveList::SetPlaces(std::vector<folderlisting::Place> places)
{
    m_showing = true;
    m_places = std::move(places);
    clear();
    for (const folderlisting::Place &place : m_places)
        addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), place.label, place.path);
    m_showing = false;
    // clear() dropped the current item, so the place of the folder last shown is chosen again.
    ShowFolder(m_folder);
}

void DriveList::ShowFolder(const QString &folder)
{
    m_folder = folder;
    m_showing = true;
    setCurrentIndex(folderlisting::PlaceForFolder(m_places, folder));
    m_showing = false;
}

QString DriveList::RootFor(const QString &folder) const
{
    const int index = folderlisting::PlaceForFolder(m_places, folder);
    // When no place holds the folder, the file system root is returned.
    return index < 0 ? QStringLiteral("/") : m_places[std::size_t(index)].path;
}

FolderList::FolderList(QWidget *parent) : QListView(parent), m_model(new QStandardItemModel(this))
{
    setModel(m_model);
    setItemDelegate(new IndentDelegate(this));
    setUniformItemSizes(true);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    connect(this, &QListView::clicked, this, &FolderList::OpenItem);
}

void FolderList::SetRootFinder(std::function<QString(const QString &)> rootFor)
{
    m_rootFor = std::move(rootFor);
}

void FolderList::Open(const QString &folder)
{
    const QString path = folderlisting::NormalisedFolder(folder);
    // Each request gets a new number; an answer is used only while its number is still the latest.
    const unsigned generation = ++m_generation;
    m_waiting = true;
    RunOffThread(
        this,
        [path, listing = ListingOverride()] {
            return listing ? listing(path) : folderlisting::ListSubfolders(path);
        },
        [this, path, generation](folderlisting::Listing listing) {
            // A later request replaces this one, even one that never answers (a dead mount).
            if (generation != m_generation)
                return;
            // An unreadable folder keeps the list as it was and reports the path it could not
            // open.
            m_waiting = false;
            if (listing.readable) {
                Show(path, listing.names);
                Q_EMIT folderChanged(m_path);
            } else {
                // The folder in use did not change: neither does the highlight.
                HighlightCurrent();
                Q_EMIT openFailed(path);
            }
            Q_EMIT finished();
        });
}

void FolderList::Show(const QString &folder, const QStringList &subfolders)
{
    m_path = folder;
    QString root = m_rootFor ? folderlisting::NormalisedFolder(m_rootFor(folder)) : QStringLiteral("/");
    // The root must be the folder itself or lie above it; the slash added by Join keeps
    // "/media/usbx" from counting as under "/media/usb". Otherwise "/" is used.
    if (!(folder == root || folder.startsWith(Join(root, QString()))))
        root = QStringLiteral("/");

    // The chain: the root by its full path, then each folder below it by its name.
    QStringList chain{root};
    // With root "/" and folder "/home/a/b", below is "home/a/b" and the chain becomes "/", "home",
    // "a", "b".
    const QString below = folder.mid(root.size());
    for (const QString &part : below.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        chain.append(part);

    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    QList<QStandardItem *> items;
    items.reserve(chain.size() + subfolders.size());
    QString path;
    for (qsizetype depth = 0; depth < chain.size(); ++depth) {
        // Each path is built from the one above it: in that example depth 3 gives "/home/a/b".
        path = depth == 0 ? chain[0] : Join(path, chain[depth]);
        auto *item = new QStandardItem(open, chain[depth]);
        item->setData(int(depth), DepthRole);
        item->setData(path, PathRole);
        items.append(item);
    }
    for (const QString &name : subfolders) {
        auto *item = new QStandardItem(closed, name);
        // Subfolders sit one step deeper than the last folder in the chain, which is the open
        // folder.
        item->setData(int(chain.size()), DepthRole);
        item->setData(Join(folder, name), PathRole);
        items.append(item);
    }
    m_model->clear();
    // One column filled at once: far quicker than a row at a time for thousands of folders.
    m_model->insertColumn(0, items);
    // The open folder is the last row of the chain: row 3 in the example.
    m_currentRow = int(chain.size()) - 1;
    HighlightCurrent();
}

void FolderList::HighlightCurrent()
{
    const QModelIndex current = m_model->index(m_currentRow, 0);
    // Nothing is highlighted while that row does not exist, for example before any listing has
    // been shown.
    if (!current.isValid())
        return;
    setCurrentIndex(current);
    scrollTo(current);
}

void FolderList::SetListingForTesting(
    std::function<folderlisting::Listing(const QString &folder)> listing)
{
    ListingOverride() = std::move(listing);
}

void FolderList::OpenItem(const QModelIndex &index)
{
    if (index.isValid())
        Open(index.data(PathRole).toString());
}

void FolderList::keyPressEvent(QKeyEvent *event)
{
    // Enter goes on to the dialog, which presses its default button (OK).
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        // Space opens the current folder the same way a click does.
        OpenItem(currentIndex());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

FileList::FileList(QWidget *parent) : QListView(parent), m_model(new QStringListModel(this))
{
    setModel(m_model);
    setUniformItemSizes(true);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
}

void FileList::SetFolder(const QString &folder)
{
    const QString path = folderlisting::NormalisedFolder(folder);
    // The same folder after normalising starts no new listing.
    if (path == m_folder)
        return;
    m_folder = path;
    Refresh();
}

void FileList::SetPattern(const QString &pattern)
{
    if (pattern == m_pattern)
        return;
    m_pattern = pattern;
    Refresh();
}

void FileList::Refresh()
{
    // Until a folder is set there is nothing to list, and the model is left as it is.
    if (m_folder.isEmpty())
        return;
    const unsigned generation = ++m_generation;
    // Counts listings still running; finished is emitted only once the last of them has answered,
    // even if it was superseded.
    ++m_pending;
    const QString folder = m_folder;
    const QString pattern = m_pattern;
    RunOffThread(
        this, [folder, pattern] { return folderlisting::ListMatchingFiles(folder, pattern); },
        [this, generation](folderlisting::Listing listing) {
            --m_pending;
            // Only the newest request's names reach the model; an older answer that arrives late
            // is dropped.
            if (generation == m_generation)
                m_model->setStringList(listing.names);
            if (m_pending == 0)
                Q_EMIT finished();
        });
}

QStringList FileList::Files() const
{
    return m_model->stringList();
}

int FileList::ListIndex() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    // Single selection leaves at most one row selected; -1 when none is.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void FileList::SetListIndex(int row)
{
    // Any row out of range, -1 included, clears the selection instead.
    if (row < 0 || row >= m_model->rowCount()) {
        clearSelection();
        return;
    }
    const QModelIndex index = m_model->index(row);
    setCurrentIndex(index);
    // Makes this row the only selected one, which is the row ListIndex and SelectedName read back.
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

QString FileList::SelectedName() const
{
    const int row = ListIndex();
    return row < 0 ? QString() : m_model->index(row).data().toString();
}
