// SPDX-License-Identifier: MIT
// The three set buttons of the settings dialog: change and add through the file set editor,
// and delete.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include "core/messages.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/appinfo.h"
#include "sources/filesetediting.h"
#include "sources/filesets.h"
#include "sources/setsource.h"
#include "sources/thumbnailcache.h"
#include "ui/seteditor/folderlists.h"
#include "ui/seteditor/frmsetfile.h"
#include "ui/settings/frmsettings.h"
#include "ui/forms/questionbox.h"

void frmSettings::SelectSet(int index)
{
    if (cmbFileSet->currentIndex() == index)
        cmbFileSet_Click(index);
    else
        cmbFileSet->setCurrentIndex(index);
}

void frmSettings::UpdateSetButtons()
{
    const bool any = m_fileSets->rowCount() > 0;
    btChangeSet[0]->setEnabled(any);
    btDeleteSet->setEnabled(any);
}

void frmSettings::btChangeSet_Click(int index)
{
    const bool add = index == 1;
    const int current = cmbFileSet->currentIndex();
    if (!add && (current < 0 || current >= m_fileSets->rowCount()))
        return;
    const FileSet set = add ? FileSet{} : m_fileSets->Sets()[std::size_t(current)];
    const SetSpec currentSpec = SetSpec::Current(m_state);

    // Filled in this order: each step runs the editor's handlers as the user's input would.
    frmSetFile editor(m_messages, this);
    editor.txSetName->setText(add ? QStringLiteral("(無題)") : set.name);
    if (add) {
        if (!editor.GoToFolder(m_state.WindowsDir))
            editor.GoToFolder(QDir::currentPath());
    } else if (!editor.GoToFolder(currentSpec.Folder())) {
        // A folder that did not answer in time (a dead mount) is not said to be missing.
        m_messages.Critical(QStringLiteral("指定された場所\n\n\"") + currentSpec.Folder()
                            + (editor.FolderAnswered() ? QStringLiteral("\"\n\nが見つかりません")
                                                       : QStringLiteral("\"\n\nが応答しません")));
        editor.GoToFolder(QDir::currentPath());
    }
    for (std::size_t i = 0; i < editor.ckFileType.size(); ++i) {
        const bool ticked = add ? i == 0 : currentSpec.HasPattern(frmSetFile::FileTypeTags[i]);
        editor.ckFileType[i]->setChecked(ticked);
    }
    if (!add && currentSpec.IsArchive()) {
        editor.ckLZHfile->setChecked(true);
        if (!editor.SelectArchive(currentSpec.ArchiveName()))
            m_messages.Critical(currentSpec.Folder() + currentSpec.ArchiveName()
                                + QStringLiteral("\nが見つかりません。"));
    }
    editor.opOrder[std::size_t(add ? 0 : set.defaultOrder)]->setChecked(true);

    editor.okTag.clear();
    editor.exec();
    if (editor.okTag != QLatin1String("OK"))
        return;

    FileSet edited;
    edited.spec = SetSpec::Compose(editor.Dir1->Path(),
                                   editor.ckLZHfile->isChecked() ? editor.lsFiles->SelectedName()
                                                                 : QString(),
                                   editor.patternList)
                      .Text();
    edited.name = TrimBlanks(editor.txSetName->text());
    edited.defaultOrder = int(NumericValue(editor.orderTag));
    if (add) {
        {
            // The first row of an empty list becomes current by itself: not yet a choice (the
            // set would be chosen, and its emptiness told, twice).
            const QSignalBlocker quiet(cmbFileSet);
            m_fileSets->Append(edited);
        }
        SelectSet(m_fileSets->rowCount() - 1);
    } else {
        m_fileSets->Replace(current, edited);
        cmbFileSet_Click(current);
    }
}

void frmSettings::btDeleteSet_Click()
{
    const int current = cmbFileSet->currentIndex();
    if (current < 0 || current >= m_fileSets->rowCount())
        return;
    const FileSet set = m_fileSets->Sets()[std::size_t(current)];
    if (!AskYesNo(this, QStringLiteral("ファイルセットの削除"),
                  QLatin1Char('"') + set.name + QStringLiteral("\" を削除してもよろしいですか？"),
                  QMessageBox::Warning, QMessageBox::No))
        return;

    // Whatever the answer about the list images, the set goes.
    const SetSpec spec = SetSpec::Parse(set.spec);
    DeleteThumbnailCache(
        spec.Folder(),
        [this](const QString &question) {
            return AskYesNo(this, platform::ApplicationTitle(), question, QMessageBox::Question,
                            QMessageBox::Yes);
        },
        spec.IsArchive() ? spec.ArchiveName() : QString());

    {
        // The combo box moves its selection on its own while the row goes: not a choice.
        const QSignalBlocker quiet(cmbFileSet);
        m_fileSets->Remove(current);
    }
    if (m_fileSets->rowCount() > 0)
        SelectSet(0);
    else
        cmbFileSet_Click(-1); // stores the empty list and clears the current set
}
