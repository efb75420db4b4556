// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <vector>

#include <QComboBox>
#include <QListView>

#include "sources/folderlisting.h"

class QStandardItemModel;
class QStringListModel;

// The drive list: the root, the home folder and the mounted volumes (folderlisting::Place).
// Choosing an entry, by the user or by setCurrentIndex, emits driveChosen; ShowFolder only
// shows which entry holds a folder and emits nothing.
class DriveList : public QComboBox
{
    Q_OBJECT
public:
    explicit DriveList(QWidget *parent = nullptr);

    // Replaces the entries, keeping the one that holds the shown folder selected.
    void SetPlaces(std::vector<folderlisting::Place> places);
    const std::vector<folderlisting::Place> &Places() const { return m_places; }
    // Selects the entry whose path is the longest prefix of folder.
    void ShowFolder(const QString &folder);
    // The path of the entry that holds folder ("/" when none does).
    QString RootFor(const QString &folder) const;

Q_SIGNALS:
    void driveChosen(const QString &path);

private:
    std::vector<folderlisting::Place> m_places;
    QString m_folder;
    bool m_showing = false;
};

// The folder list: the chain of open folders from the drive's root down to the current
// folder, each one step further in, then the current folder's subfolders. A single click or
// Space opens a folder; Enter is left to the dialog (its default button). Folders are read off
// the interface thread; a folder becomes current only once it has been read, and a folder
// that cannot be read leaves the highlight on the current one.
class FolderList : public QListView
{
    Q_OBJECT
public:
    explicit FolderList(QWidget *parent = nullptr);

    // Where the chain of a folder starts (the drive list's entry for it).
    void SetRootFinder(std::function<QString(const QString &folder)> rootFor);
    // The current folder: no trailing "/" except the root "/". Empty until one was opened.
    QString Path() const { return m_path; }
    // Starts reading folder; on success it becomes current and folderChanged is emitted, on
    // failure the list stays as it was and openFailed is emitted.
    void Open(const QString &folder);
    // The last folder asked for has not answered yet.
    bool IsBusy() const { return m_waiting; }
    // Replaces the reading of a folder's subfolders (tests: a folder that does not answer);
    // empty: folderlisting::ListSubfolders again. Set before any list reads.
    static void SetListingForTesting(
        std::function<folderlisting::Listing(const QString &folder)> listing);

Q_SIGNALS:
    void folderChanged(const QString &path);
    void openFailed(const QString &folder);
    void finished();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Show(const QString &folder, const QStringList &subfolders);
    void OpenItem(const QModelIndex &index);
    // Highlights the current folder (the last of the chain).
    void HighlightCurrent();

    QStandardItemModel *m_model;
    std::function<QString(const QString &)> m_rootFor;
    QString m_path;
    int m_currentRow = -1;
    unsigned m_generation = 0;
    bool m_waiting = false;
};

// The file list: the files of a folder matching a ";"-separated pattern, sorted by name,
// read off the interface thread whenever the folder or the pattern changes.
class FileList : public QListView
{
    Q_OBJECT
public:
    explicit FileList(QWidget *parent = nullptr);

    void SetFolder(const QString &folder);
    void SetPattern(const QString &pattern);
    QString Path() const { return m_folder; }
    QString Pattern() const { return m_pattern; }
    QStringList Files() const;
    // The selected entry's row, -1 when none is selected.
    int ListIndex() const;
    void SetListIndex(int row);
    QString SelectedName() const;
    bool IsBusy() const { return m_pending > 0; }

Q_SIGNALS:
    void finished();

private:
    void Refresh();

    QStringListModel *m_model;
    QString m_folder;
    QString m_pattern;
    unsigned m_generation = 0;
    int m_pending = 0;
};
