// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QAbstractTableModel>

#include "core/state.h"

class MessageSink;

// One file set: a name, its SetSpec as stored (see sources/setsource.h) and the default change
// order.
struct FileSet
{
    QString name;
    QString spec;
    int defaultOrder = 0;
};

// What ApplyCurrentSet needs of the windows.
class FileSetHost
{
public:
    virtual ~FileSetHost() = default;
    // Selects the main window's change-order option (which stores "Order").
    virtual void SelectOrder(int order) = 0;
    // True while the settings dialog is visible: only then is the picture test made.
    virtual bool SettingsDialogVisible() const = 0;
};

// The list of file sets as the settings dialog shows it: column 0 the names (cmbFileSet),
// column 1 the SetSpecs (lsPathSet); Qt::UserRole of either column is the default order.
class FileSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NameColumn = 0, SpecColumn = 1 };

    explicit FileSetModel(QObject *parent = nullptr);

    // Reads section "FileSets"; with no sets creates the built-in set. Returns the index of
    // the stored current set (already repaired to a valid index; -1 only when empty).
    int Load(const QString &windowsDir);

    const std::vector<FileSet> &Sets() const { return m_sets; }
    void Append(const FileSet &set);
    void Replace(int index, const FileSet &set);
    void Remove(int index);

    // Makes set `selected` current: stores the whole list, derives the current-set state,
    // selects its default order in the main window, resets LastIndex and SelectedThumbnail
    // and, while the settings dialog is visible, warns when the set has no picture.
    void ApplyCurrentSet(int selected, SharedState &state, FileSetHost &host,
                         MessageSink &messages);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void Store(int selected) const;
    std::vector<FileSet> m_sets;
};
