// SPDX-License-Identifier: MIT
#pragma once

#include <array>

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class DriveList;
class FileList;
class FolderList;
class MessageSink;

// The file set editor: the name, folder, picture types, archive and default order of one file
// set. The caller fills the controls (the handlers run for the caller's changes as for the
// user's), clears okTag, runs exec() and reads the controls back; OK (after its checks) and
// Cancel only hide the dialog. The editor stores nothing itself. Lives on the interface thread;
// folders are read and archives checked on threads of their own, answering back to it.
class frmSetFile : public QDialog
{
    Q_OBJECT
public:
    explicit frmSetFile(MessageSink &messages, QWidget *parent = nullptr);
    ~frmSetFile() override;

    // Opens folder in Dir1 and waits (input held back, at most a few seconds) until it has
    // been read. False when it cannot be opened; nothing is reported then.
    bool GoToFolder(const QString &folder);
    // False when the last GoToFolder gave up waiting: the folder did not answer (a dead
    // mount), rather than being missing or unreadable.
    bool FolderAnswered() const { return m_folderAnswered; }
    // How long the waits above last at most (tests); 0: the usual few seconds.
    static void SetListWaitForTesting(int ms);
    // Waits until lsFiles is listed, then selects the entry equal to name ignoring letter case.
    // False when there is none.
    bool SelectArchive(const QString &name);
    // Waits (input held back, at most a few seconds) until Dir1 and lsFiles are listed.
    void WaitForLists();
    // True while OK waits for the archive check (run off the interface thread).
    bool IsCheckingArchive() const { return m_checking; }

    QLabel *Label1;
    QLineEdit *txSetName;
    QGroupBox *Frame2;
    DriveList *Drive1;
    FolderList *Dir1;
    QLabel *lbFileList;
    FileList *lsFiles;
    QGroupBox *fraFileType;
    std::array<QCheckBox *, 3> ckFileType;
    QGroupBox *fraSort;
    std::array<QRadioButton *, 3> opOrder;
    QCheckBox *ckLZHfile;
    std::array<QPushButton *, 2> btOK; // 0 OK, 1 cancel

    // What the caller reads: the ticked types' patterns joined by single blanks, the index of
    // the order option chosen last, and "OK" once the dialog was confirmed.
    QString patternList;
    QString orderTag = QStringLiteral("0");
    QString okTag;

    // The patterns of ckFileType 0, 1, 2.
    static const std::array<QString, 3> FileTypeTags;

    void done(int result) override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void CreateControls();
    void ConnectHandlers();
    void UpdateFilePattern();
    bool ArchiveLibraryUsable();
    void EndArchiveCheck();

    void Drive1_Change(const QString &path);
    void Dir1_Change(const QString &path);
    void Dir1_OpenFailed(const QString &folder);
    void lsFiles_Click();
    void ckFileType_Click(int index);
    void ckLZHfile_Click();
    void opOrder_Click(int index);
    void btOK_Click(int index);

    MessageSink &m_messages;
    bool m_quietFailures = false;
    bool m_folderAnswered = true;
    bool m_checking = false;
    unsigned m_check = 0; // the archive check whose answer counts
};
