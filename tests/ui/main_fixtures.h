// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QTimer>

#include "core/settings.h"
#include "platform/paths.h"
#include "testutils.h"

namespace mainfixtures {

// A profile as on a first start: no settings, no wallpaper recorded.
inline void clearProfile()
{
    testutils::clearStore();
    QFile::remove(platform::WinIniPath());
    // What earlier runs showed and excluded.
    QFile::remove(platform::WorkFolder() + QStringLiteral("history.json"));
    QFile::remove(platform::WorkFolder() + QStringLiteral("excluded.json"));
}

// A small picture file of one colour.
inline QString makePicture(const QString &folder, const QString &name, QColor colour = Qt::red)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = folder + name;
    const bool isJpeg = name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive);
    image.save(path, isJpeg ? "JPEG" : "BMP");
    return path;
}

// One file set, current, over `folder` with the given default order.
inline void storeFolderSet(const QString &folder, int defaultOrder = 0)
{
    testutils::writeStore(SectionFileSets, QStringLiteral("NumSets"), QStringLiteral("1"));
    testutils::writeStore(SectionFileSets, QStringLiteral("SetName1"), QStringLiteral("テスト"));
    testutils::writeStore(SectionFileSets, QStringLiteral("SetSpec1"),
                          folder + QStringLiteral("*.bmp *.jpg *.gif"));
    testutils::writeStore(SectionFileSets, QStringLiteral("DefaultOrder1"),
                          QString::number(defaultOrder));
    testutils::writeStore(SectionFileSets, QStringLiteral("CurrentSet"), QStringLiteral("1"));
}

// A store of a program that has run before: "Order" set, so the window stays hidden.
inline void storeNotFirstRun()
{
    testutils::writeStore(SectionSettings, QStringLiteral("Order"), QStringLiteral("0"));
}

// Answers the next modal message box and records what it said.
struct MessageBoxCatcher
{
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int seen = 0;
    int triesLeft = 0;
    // The looks still due end with the catcher: one armed in a test that saw no box must not
    // fire into a later test.
    QObject alive;

    // Looks for a box for about two seconds.
    void arm()
    {
        triesLeft = 100;
        QTimer::singleShot(0, &alive, [this] { answer(); });
    }
    void answer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            if (--triesLeft > 0)
                QTimer::singleShot(20, &alive, [this] { answer(); });
            return;
        }
        text = box->text();
        icon = box->icon();
        ++seen;
        box->accept();
    }
};

} // namespace mainfixtures
