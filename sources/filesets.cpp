// SPDX-License-Identifier: MIT
#include "sources/filesets.h"

#include <algorithm>
#include <cmath>


#include "core/messages.h"
#include "core/settings.h"
#include "core/strings.h"
#include "sources/picturelist.h"
#include "sources/setsource.h"

namespace {

const QString BuiltInSetName = QStringLiteral("Windowsフォルダ内の全ビットマップファイル");
const QString EmptySetWarning =
    QStringLiteral("注意： 現在このセットには表示できる壁紙が一つもありません。");

// A default order the program never wrote (outside 0 ... 2) falls back to random; a fraction
// counts by its whole part.
int SoundOrder(double value)
{
    return ChangeOrderFromNumber(std::trunc(value)).value_or(OrderRandom);
}

// Blanks, a sign, then a digit or a point and a digit. By hand rather than a regular
// expression: this runs at every start, and the expression engine would stay in memory.
bool StartsWithNumber(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    if (i < text.size() && text[i] == u'.')
        ++i;
    return i < text.size() && text[i] >= u'0' && text[i] <= u'9';
}

FileSet Sound(FileSet set)
{
    set.defaultOrder = SoundOrder(set.defaultOrder);
    return set;
}

} // namespace

FileSetModel::FileSetModel(QObject *parent) : QAbstractTableModel(parent) {}

int FileSetModel::Load(const QString &windowsDir)
{
    beginResetModel();
    m_sets.clear();

    const QString numSetsText = GetSettingText(SectionFileSets, keys::NumSets);
    const double numSets = NumericValue(numSetsText);
    // A count the program wrote bounds the sets read. A negative count or a text without a
    // number is no count at all: the sets that are there are read. Only numbers that have a
    // SetSpec are visited, so a huge count costs nothing, and a missing number (a set
    // removed by hand) is skipped: the later sets keep their order and move up.
    bool readSets = numSets >= 1;
    double limit = numSets;
    if (numSets < 0 || (!numSetsText.trimmed().isEmpty() && !StartsWithNumber(numSetsText))) {
        readSets = true;
        limit = INFINITY;
    }
    // The stored number of each set read, to find the current one among them.
    std::vector<qsizetype> numbers;
    if (readSets) {
        for (qsizetype n : NumberedKeys(SectionFileSets, keys::SetSpec)) {
            if (n > limit)
                break;
            FileSet set;
            set.spec = GetSettingText(SectionFileSets, keys::Numbered(keys::SetSpec, n));
            if (set.spec.isEmpty())
                continue;
            set.defaultOrder = SoundOrder(
                NumericValue(GetSettingText(SectionFileSets, keys::Numbered(keys::DefaultOrder, n))));
            set.name = GetSettingText(SectionFileSets, keys::Numbered(keys::SetName, n));
            m_sets.push_back(std::move(set));
            numbers.push_back(n);
        }
    }

    int current = 0;
    if (m_sets.empty()) {
        m_sets.push_back({BuiltInSetName, windowsDir + QStringLiteral("*.bmp"), OrderRandom});
    } else {
        // The current set is the one stored under that number; a number no set read has (or
        // none) falls back to the first.
        const double stored = NumericValue(GetSettingText(SectionFileSets, keys::CurrentSet));
        const auto found = std::find(numbers.begin(), numbers.end(),
                                     stored >= 1 && stored <= double(numbers.back())
                                         ? static_cast<qsizetype>(stored) : 0);
        if (found != numbers.end())
            current = static_cast<int>(found - numbers.begin());
    }
    endResetModel();
    return current;
}

void FileSetModel::Append(const FileSet &set)
{
    const int row = static_cast<int>(m_sets.size());
    beginInsertRows({}, row, row);
    m_sets.push_back(Sound(set));
    endInsertRows();
}

void FileSetModel::Replace(int index, const FileSet &set)
{
    if (index < 0 || index >= rowCount())
        return;
    m_sets[std::size_t(index)] = Sound(set);
    Q_EMIT dataChanged(this->index(index, NameColumn), this->index(index, SpecColumn));
}

void FileSetModel::Remove(int index)
{
    if (index < 0 || index >= rowCount())
        return;
    beginRemoveRows({}, index, index);
    m_sets.erase(m_sets.begin() + index);
    endRemoveRows();
}

void FileSetModel::Store(int selected) const
{
    // At start-up the list is stored back as it was read: the store skips the values that
    // did not change, so that writes nothing.
    const auto save = [](const QString &key, const QString &value) {
        SaveSettingText(SectionFileSets, key, value);
    };
    save(keys::NumSets, QString::number(m_sets.size()));
    for (std::size_t i = 0; i < m_sets.size(); ++i) {
        const qsizetype n = qsizetype(i) + 1;
        save(keys::Numbered(keys::SetSpec, n), m_sets[i].spec);
        save(keys::Numbered(keys::SetName, n), m_sets[i].name);
        save(keys::Numbered(keys::DefaultOrder, n), QString::number(m_sets[i].defaultOrder));
    }
    save(keys::CurrentSet, QString::number(selected + 1));
}

void FileSetModel::ApplyCurrentSet(int selected, SharedState &state, FileSetHost &host,
                                   MessageSink &messages)
{
    // With every set deleted only the (empty) list is stored; a selection outside a non-empty
    // list (a view with nothing selected) makes no set current.
    if (m_sets.empty()) {
        Store(-1);
        // No set is current: a change then finds no picture and does nothing.
        SetSpec().MakeCurrent(state);
        state.LastIndex = -1;
        state.SelectedThumbnail = 0;
        return;
    }
    if (selected < 0 || selected >= rowCount())
        return;
    Store(selected);

    const FileSet &set = m_sets[std::size_t(selected)];
    SetSpec::Parse(set.spec).MakeCurrent(state);

    host.SelectOrder(SoundOrder(set.defaultOrder));
    state.LastIndex = -1;
    state.SelectedThumbnail = 0;

    if (host.SettingsDialogVisible()) {
        BuildPictureList(state, OrderRandom, messages);
        if (state.PictureCount() == 0)
            messages.Warning(EmptySetWarning);
        state.ReleasePictureList();
    }
}

int FileSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_sets.size());
}

int FileSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant FileSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const FileSet &set = m_sets[std::size_t(index.row())];
    if (role == Qt::UserRole)
        return set.defaultOrder;
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return index.column() == NameColumn ? set.name : set.spec;
    return {};
}
