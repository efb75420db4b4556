// SPDX-License-Identifier: MIT
#include "ui/seteditor/frmsetfile.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "core/messages.h"
#include "sources/archivelibrary.h"
#include "ui/seteditor/folderlists.h"
#include "ui/seteditor/offthread.h"

namespace {

// How long filling the editor waits for a folder to be read before it counts as unreachable.
constexpr int ListWaitMs = 5000;
// Library versions are whole hundredths: the message below shows them divided by 100 with two
// decimals, so 97 prints as 0.97.
constexpr int OldestUsableLibrary = 97;
// When above zero, it replaces ListWaitMs in WaitForLists. It is set only through
// SetListWaitForTesting.
int listWaitForTesting = 0;

} // namespace

// Entry i belongs to ckFileType[i]; UpdateFilePattern joins the entries of the ticked boxes in
// this order.
const std::array<QString, 3> frmSetFile::FileTypeTags{
    QStringLiteral("*.bmp"), QStringLiteral("*.jpg"), QStringLiteral("*.gif")};

frmSetFile::frmSetFile(MessageSink &messages, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      m_messages(messages)
{
    setWindowTitle(QStringLiteral("ファイルセットの定義"));
    // The controls must exist before ConnectHandlers wires them, and both must run before
    // Dir1->Open below, so the first folderChanged already reaches Dir1_Change.
    CreateControls();
    ConnectHandlers();

    // Until the volumes are read (off this thread: a dead mount must not hold the window),
    // the root and the home folder are there.
    Drive1->SetPlaces(folderlisting::SelectPlaces(QDir::homePath(), {}));
    // The real places replace the provisional ones when the listing answers; if the dialog is gone
    // by then, the answer is dropped.
    RunOffThread(
        this, [home = QDir::homePath()] { return folderlisting::SystemPlaces(home); },
        [this](std::vector<folderlisting::Place> places) { Drive1->SetPlaces(std::move(places)); });
    // Sets a first pattern before any type box has been toggled; until then lsFiles stays enabled.
    lsFiles->SetPattern(QStringLiteral("*.bmp"));
    // Open only starts reading: the working folder becomes current, and lsFiles follows through
    // Dir1_Change, once it has answered.
    Dir1->Open(QDir::currentPath());
    // The user names the set first.
    txSetName->setFocus();
}

frmSetFile::~frmSetFile() = default;

void frmSetFile::ConnectHandlers()
{
    connect(Drive1, &DriveList::driveChosen, this, &frmSetFile::Drive1_Change);
    // Dir1 asks the drive list where a folder's chain starts, so the chain begins at the entry
    // that holds the folder.
    Dir1->SetRootFinder([this](const QString &folder) { return Drive1->RootFor(folder); });
    connect(Dir1, &FolderList::folderChanged, this, &frmSetFile::Dir1_Change);
    connect(Dir1, &FolderList::openFailed, this, &frmSetFile::Dir1_OpenFailed);
    // Any change of the selection, not only a click, runs lsFiles_Click.
    connect(lsFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &frmSetFile::lsFiles_Click);
    for (int i = 0; i < int(ckFileType.size()); ++i)
        connect(ckFileType[i], &QCheckBox::toggled, this, [this, i] { ckFileType_Click(i); });
    connect(ckLZHfile, &QCheckBox::toggled, this, &frmSetFile::ckLZHfile_Click);
    for (int i = 0; i < int(opOrder.size()); ++i) {
        // toggled also fires for the button being unchecked; only the newly checked one sets
        // orderTag.
        connect(opOrder[i], &QRadioButton::toggled, this, [this, i](bool checked) {
            if (checked)
                opOrder_Click(i);
        });
    }
    connect(btOK[0], &QPushButton::clicked, this, [this] { btOK_Click(0); });
    connect(btOK[1], &QPushButton::clicked, this, [this] { btOK_Click(1); });
}

// Returns at once when nothing is pending. Otherwise a local loop runs until both lists have
// finished or the timer fires, whichever comes first.
void frmSetFile::WaitForLists()
{
    const auto busy = [this] { return Dir1->IsBusy() || lsFiles->IsBusy(); };
    if (!busy())
        return;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    // One list finishing is not enough: the loop quits only when neither list is still busy.
    const auto quitWhenDone = [&] {
        if (!busy())
            loop.quit();
    };
    connect(Dir1, &FolderList::finished, &loop, quitWhenDone);
    connect(lsFiles, &FileList::finished, &loop, quitWhenDone);
    timeout.start(listWaitForTesting > 0 ? listWaitForTesting : ListWaitMs);
    // Painting goes on; clicks and keys wait, so nothing acts on a half-filled editor.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// While waiting, failures are silenced and a local connection notes openFailed. Success needs
// three things: no failure, an answer within the wait, and Dir1's current folder equal to the
// normalised folder that was asked for.
bool frmSetFile::GoToFolder(const QString &folder)
{
    bool failed = false;
    const QMetaObject::Connection watch =
        connect(Dir1, &FolderList::openFailed, this, [&failed] { failed = true; });
    // Set before Open and cleared after the wait, so a failure reported during the wait shows no
    // message; Dir1_OpenFailed still moves the drive list back.
    m_quietFailures = true;
    Dir1->Open(folder);
    WaitForLists();
    m_quietFailures = false;
    disconnect(watch);
    // If Dir1 is still busy after WaitForLists, the timer ended the wait; FolderAnswered reports
    // this until the next GoToFolder.
    m_folderAnswered = !Dir1->IsBusy();
    return !failed && m_folderAnswered && Dir1->Path() == folderlisting::NormalisedFolder(folder);
}

void frmSetFile::SetListWaitForTesting(int ms)
{
    listWaitForTesting = ms;
}

// Compares whole names, ignoring case: "A.LZH" matches "a.lzh". Without a match the selection is
// cleared, so no earlier entry stays selected.
bool frmSetFile::SelectArchive(const QString &name)
{
    WaitForLists();
    const QStringList files = lsFiles->Files();
    for (qsizetype row = 0; row < files.size(); ++row) {
        if (files[row].compare(name, Qt::CaseInsensitive) == 0) {
            lsFiles->SetListIndex(int(row));
            return true;
        }
    }
    lsFiles->SetListIndex(-1);
    return false;
}

// Each time the dialog becomes the active window, the set name is selected whole, so typing
// replaces it.
void frmSetFile::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        txSetName->selectAll();
    QDialog::changeEvent(event);
}

void frmSetFile::Drive1_Change(const QString &path)
{
    Dir1->Open(path);
}

// Runs only for a folder that has been read: the drive entry follows it and the file list starts
// reading it.
void frmSetFile::Dir1_Change(const QString &path)
{
    Drive1->ShowFolder(path);
    lsFiles->SetFolder(path);
}

// On failure Dir1 keeps its previous folder, so the drive entry is reset from Dir1->Path, not from
// the folder that failed.
void frmSetFile::Dir1_OpenFailed(const QString &folder)
{
    // The drive list goes back to the folder that stays open.
    Drive1->ShowFolder(Dir1->Path());
    if (!m_quietFailures)
        m_messages.Critical(folder + QStringLiteral("\nを開けません。"));
}

// clearSelection fires selectionChanged again, but ListIndex is then -1, so the second call stops.
void frmSetFile::lsFiles_Click()
{
    // In folder mode the list only shows which files the set takes.
    if (!ckLZHfile->isChecked() && lsFiles->ListIndex() >= 0)
        lsFiles->clearSelection();
}

void frmSetFile::ckFileType_Click(int)
{
    UpdateFilePattern();
}

// Builds two joinings of the ticked types in index order. With BMP and GIF ticked, the list gets
// "*.bmp;*.gif" and patternList gets "*.bmp *.gif".
void frmSetFile::UpdateFilePattern()
{
    QString semicolons;
    QString blanks;
    for (std::size_t i = 0; i < ckFileType.size(); ++i) {
        if (!ckFileType[i]->isChecked())
            continue;
        if (!semicolons.isEmpty()) {
            semicolons += QLatin1Char(';');
            blanks += QLatin1Char(' ');
        }
        semicolons += FileTypeTags[i];
        blanks += FileTypeTags[i];
    }
    patternList = blanks;
    // With no type ticked, patternList is empty and btOK_Click refuses it. Meanwhile the list is
    // disabled under a pattern covering every type and archives.
    if (semicolons.isEmpty()) {
        lsFiles->SetPattern(QStringLiteral("*.bmp;*.jpg;*.gif;*.lzh"));
        lsFiles->setEnabled(false);
    } else {
        // In archive mode the list shows only archives, whichever types are ticked.
        lsFiles->SetPattern(ckLZHfile->isChecked() ? QStringLiteral("*.lzh") : semicolons);
        lsFiles->setEnabled(true);
    }
}

// Refuses with a message when the library reports no version (0 or less) or one below
// OldestUsableLibrary; 96, for example, is shown as 0.96 and refused.
bool frmSetFile::ArchiveLibraryUsable()
{
    const int version = sources::ArchiveLibrary::Instance().GetVersion();
    if (version <= 0) {
        m_messages.Critical(QStringLiteral(
            "UNLHA32.DLL ファイルが存在しません。\n\nLHA圧縮ファイルを使用するためには、\n"
            "別途 UNLHA32.DLL をインストールする必要があります。"));
        return false;
    }
    if (version < OldestUsableLibrary) {
        m_messages.Critical(QStringLiteral("UNLHA32.DLL ファイルのバージョンが古すぎます。\n\n（現在のバージョン ＝ ")
                            + QString::number(version / 100.0, 'f', 2)
                            + QStringLiteral("）\n\nVer.0.97 以降の UNLHA32.DLL をインストールしてください。"));
        return false;
    }
    return true;
}

// Ticking is undone when the library cannot be used; otherwise both ticking and clearing end in
// UpdateFilePattern.
void frmSetFile::ckLZHfile_Click()
{
    if (ckLZHfile->isChecked() && !ArchiveLibraryUsable()) {
        // Clearing the box runs this handler again, which updates the patterns.
        ckLZHfile->setChecked(false);
        return;
    }
    // Leaving archive mode: the selection would mean nothing in folder mode.
    if (!ckLZHfile->isChecked())
        lsFiles->clearSelection();
    UpdateFilePattern();
}

void frmSetFile::opOrder_Click(int index)
{
    // orderTag holds the chosen option's index as text, "0" to "2".
    orderTag = QString::number(index);
}

// Index 1 is Cancel. OK refuses when no type is ticked and, in archive mode, when no archive is
// selected. In archive mode it then finishes later, when the check answers.
void frmSetFile::btOK_Click(int index)
{
    if (index == 1) {
        reject();
        return;
    }
    if (patternList.isEmpty()) {
        m_messages.Critical(QStringLiteral("ファイルの形式が一つも指定されていません。\n"
                                           "少なくとも一つ以上のファイル形式を指定してください。"));
        // Ticking runs ckFileType_Click, which rebuilds patternList, so the next OK passes this
        // check.
        ckFileType[0]->setChecked(true);
        ckFileType[0]->setFocus();
        return;
    }
    if (ckLZHfile->isChecked()) {
        if (lsFiles->ListIndex() < 0) {
            m_messages.Critical(QStringLiteral("LZHファイルが指定されていません。\n"
                                               "ファイルの一覧でLZHファイルを一つ指定してください。"));
            lsFiles->setFocus();
            return;
        }
        // The root "/" already ends in a slash, so folder and name are joined by exactly one.
        QString path = lsFiles->Path();
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        path += lsFiles->SelectedName();
        // The check decodes the whole archive: off this thread, so a large archive or one on
        // a mount that does not answer never freezes the window. OK waits meanwhile; Cancel
        // still leaves, and a late answer is then dropped.
        const unsigned check = ++m_check;
        m_checking = true;
        btOK[0]->setEnabled(false);
        setCursor(Qt::BusyCursor);
        RunOffThread(
            this, [path] { return sources::ArchiveLibrary::Instance().CheckArchive(path, 1); },
            [this, check](int sound) {
                // done raises m_check whenever the dialog is left, so an answer arriving after
                // that fails this test and is ignored.
                if (check != m_check)
                    return;
                EndArchiveCheck();
                // A result of 0 counts as a broken archive: OK is enabled again and the dialog
                // stays open.
                if (sound == 0) {
                    m_messages.Critical(
                        QStringLiteral("指定されたLHA圧縮ファイルは壊れているか、または無効です。"));
                    lsFiles->setFocus();
                    return;
                }
                okTag = QStringLiteral("OK");
                accept();
            });
        return;
    }
    okTag = QStringLiteral("OK");
    accept();
}

void frmSetFile::EndArchiveCheck()
{
    m_checking = false;
    btOK[0]->setEnabled(true);
    unsetCursor();
}

// OK's accept, Cancel's reject and closing the window all end here, so this one place covers every
// way out.
void frmSetFile::done(int result)
{
    // Leaving drops an archive check still under way.
    if (IsCheckingArchive()) {
        // Raising m_check makes the pending answer fail its test in the callback, so it never
        // accepts a dialog that has already closed.
        ++m_check;
        EndArchiveCheck();
    }
    QDialog::done(result);
}
