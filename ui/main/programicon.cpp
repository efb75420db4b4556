// SPDX-License-Identifier: MIT
#include "ui/main/programicon.h"

#include <array>
#include <map>

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

namespace {

constexpr std::array<int, 7> Sizes = {16, 22, 32, 48, 64, 128, 256};

// Reads a size's bitmap only when something asks for it. Qt's own engine for added files
// decodes every file at once (and keeps them all): the tray needs one small size, the window
// the rest only once it is shown, and a program that idles in the tray all day should not
// carry a 256-pixel bitmap it never draws. Bitmaps only: the tray never needs the SVG
// renderer loaded for its 16-24 px icon.
class ProgramIconEngine : public QIconEngine
{
public:
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        if (size.isEmpty())
            return {};
        QPixmap pixmap = File(Best(size));
        // Never enlarged; shrunk to fit, keeping the square.
        if (pixmap.width() > size.width() || pixmap.height() > size.height())
            pixmap = pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (mode != QIcon::Normal) {
            QStyleOption option;
            if (qApp)
                option.palette = QApplication::palette();
            if (const QStyle *style = QApplication::style())
                pixmap = style->generatedIconPixmap(mode, pixmap, &option);
        }
        return pixmap;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        if (size.isEmpty())
            return {};
        const int best = Best(size);
        return QSize(best, best).scaled(size.boundedTo(QSize(best, best)), Qt::KeepAspectRatio);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int s : Sizes)
            sizes.append(QSize(s, s));
        return sizes;
    }

    QIconEngine *clone() const override { return new ProgramIconEngine; }
    QString key() const override { return QStringLiteral("VoreltProgramIcon"); }

private:
    // The smallest bitmap of at least the size's area; the largest when none is (the choice
    // Qt's own engine makes).
    static int Best(const QSize &size)
    {
        const qint64 wanted = qint64(size.width()) * size.height();
        for (int s : Sizes) {
            if (qint64(s) * s >= wanted)
                return s;
        }
        return Sizes.back();
    }

    QPixmap File(int size)
    {
        auto found = m_read.find(size);
        if (found == m_read.end())
            found = m_read.emplace(size, QPixmap(QStringLiteral(":/resources/vorelt-%1.png").arg(size),
                                                 "PNG")).first;
        return found->second;
    }

    std::map<int, QPixmap> m_read;
};

} // namespace

QIcon ProgramIcon()
{
    return QIcon(new ProgramIconEngine);
}
