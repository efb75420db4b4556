// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

#include "ui/layout/browsergeometry.h"

// One picture of the browser: its name in two pieces (the caption without the last four
// characters with "&" doubled, and those four characters) and its thumbnail once loaded.
// Interface thread only: workers hand their images over through the loader.
struct ThumbnailEntry
{
    QString caption;
    QString tag;
    QImage image; // null: not loaded, out of view (see packed) or the picture cannot be shown
    // The thumbnail kept small (PackThumbnail) once it was loaded; the window unpacks it
    // when it comes near the view again. Empty: never loaded.
    QByteArray packed;
    // The last load could not read the picture: a mark shows instead of a blank square.
    bool unreadable = false;
    // The user excluded it from the set's rotation: shown faded, and can be taken back.
    bool excluded = false;
};

// The painted grid of the browser: every thumbnail in view with its name under it and the
// selection frame. One widget however many pictures there are; it only draws and reports
// where the mouse went.
class ThumbnailGrid : public QWidget
{
    Q_OBJECT
public:
    explicit ThumbnailGrid(const std::vector<ThumbnailEntry> &entries, QWidget *parent = nullptr);

    // What to show: the geometry, the first index in view, names shown, the label height.
    void SetLayout(const GridGeometry &grid, int first, int end, bool showNames, int labelHeight);
    void SetSelection(int index, bool frameShown);
    void UpdateThumbnail(int index);
    // Why the grid holds no picture, said in it instead of leaving it blank.
    enum class Empty { NotSaid, NoPictures, NoAnswer };
    void SetEmpty(Empty why);
    // The line the grid shows in place of thumbnails ("" for none).
    QString Notice() const;
    int First() const { return m_first; }
    int End() const { return m_end; }

    // The thumbnail under `at` (-1: none).
    int ThumbnailAt(QPoint at) const;

Q_SIGNALS:
    // Buttons as numbers: 1 left, 2 right, 4 middle.
    void ThumbnailPressed(int index, int button);
    void ThumbnailDoubleClicked(int index);
    void MenuRequested(QPoint globalPosition);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    QRect ThumbnailRect(int index) const;

    const std::vector<ThumbnailEntry> &m_entries;
    GridGeometry m_grid;
    int m_first = 0;
    int m_end = 0;
    bool m_showNames = true;
    int m_labelHeight = 0;
    int m_selected = -1;
    bool m_frameShown = false;
    Empty m_empty = Empty::NotSaid;
};
