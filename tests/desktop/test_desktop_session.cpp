// SPDX-License-Identifier: MIT
// The program on a real desktop component (tests/desktop/*-session.sh start it): the backend
// is chosen from XDG_CURRENT_DESKTOP as in a user's session, and the screen is read back
// from the desktop itself.
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QThread>

#include "core/settings.h"
#include "e2e/e2eutils.h"
#include "testutils.h"

#include <X11/Xlib.h>

namespace {

const QColor PictureColour(200, 60, 30);
const QSize PictureSize(400, 300);

// sway, as itself or standing in for another compositor.
bool IsWayland()
{
    return !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty();
}

// What the desktop shows: grim on Wayland (the compositor's output), else the X screen.
QImage GrabDesktop()
{
    const QByteArray png = IsWayland()
        ? e2e::run(QStringLiteral("grim"), {QStringLiteral("-t"), QStringLiteral("png"), QStringLiteral("-")})
        : e2e::run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

// With no window manager, a desktop window mapped after the tray host covers it: lift the
// top-level window that holds the tray icon.
void RaiseTrayHost(const QString &iconId)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return;
    ::Window window = iconId.toULong();
    for (;;) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            break;
        window = parent;
    }
    XRaiseWindow(display, window);
    XSync(display, False);
    XCloseDisplay(display);
}

bool Near(QRgb a, QColor b)
{
    return std::abs(qRed(a) - b.red()) <= 2 && std::abs(qGreen(a) - b.green()) <= 2
           && std::abs(qBlue(a) - b.blue()) <= 2;
}

QString Describe(QRgb c)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// Waits until the middle of the desktop shows `colour` and the desktop stays the same over
// two reads (every step of the change drawn); the last screen read.
QImage WaitForCentre(const QColor &colour, int timeoutMs = 15000)
{
    QElapsedTimer clock;
    clock.start();
    QImage shown, before;
    do {
        before = shown;
        shown = GrabDesktop();
        if (!shown.isNull() && shown == before
            && Near(shown.pixel(shown.width() / 2, shown.height() / 2), colour))
            break;
        QThread::msleep(300);
    } while (clock.elapsed() < timeoutMs);
    return shown;
}

} // namespace

class TestDesktopSession : public QObject
{
    Q_OBJECT
private:
    QProcess m_program;

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Vorelt"));
        QVERIFY2(!GrabDesktop().isNull(), "the desktop cannot be read back");
    }
    void cleanupTestCase()
    {
        m_program.terminate();
        if (!m_program.waitForFinished(5000))
            m_program.kill();
        m_program.waitForFinished(5000);
    }

    // The start shows a picture centred at its own size on black; the panic with no panic
    // file (" " to the desktop) leaves a plain black desktop.
    void pictureThenNone()
    {
        QImage picture(PictureSize, QImage::Format_RGB32);
        picture.fill(PictureColour);
        const QString folder = testutils::freshFolder(QStringLiteral("pictures"));
        QVERIFY(picture.save(folder + QStringLiteral("sea.bmp"), "BMP"));
        const QList<QPair<QString, QString>> sets{{QStringLiteral("NumSets"), QStringLiteral("1")},
            {QStringLiteral("SetName1"), QStringLiteral("sea")},
            {QStringLiteral("SetSpec1"), folder + QStringLiteral("*.bmp")},
            {QStringLiteral("DefaultOrder1"), QStringLiteral("1")},
            {QStringLiteral("CurrentSet"), QStringLiteral("1")}};
        for (const auto &[key, value] : sets)
            testutils::writeStore(SectionFileSets, key, value);
        // A stored order: not a first start (which would open the window instead).
        testutils::writeStore(SectionSettings, QStringLiteral("Order"), QStringLiteral("1"));
        testutils::writeStore(SectionSettings, QStringLiteral("Startup"), QStringLiteral("Yes"));
        testutils::writeStore(SectionSettings, QStringLiteral("TrayIconClick"), QStringLiteral("2"));
        testutils::writeStore(SectionSettings, QStringLiteral("PanicFile"), QString());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("VORELT_DESKTOP_BACKEND"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("vorelt.*=true"));
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(qEnvironmentVariable("VORELT_PROGRAM", testutils::binDir() + QStringLiteral("/Vorelt")), {});
        QVERIFY(m_program.waitForStarted(5000));

        QImage shown = WaitForCentre(PictureColour);
        e2e::saveShot(shown, QStringLiteral("picture.png"));
        QVERIFY(!shown.isNull());
        const QPoint centre(shown.width() / 2, shown.height() / 2);
        const int halfW = PictureSize.width() / 2, halfH = PictureSize.height() / 2;
        struct Probe { QPoint at; QColor want; const char *what; };
        const QList<Probe> probes{
            {centre, PictureColour, "centre"},
            {centre + QPoint(-halfW + 4, -halfH + 4), PictureColour, "picture's top left corner"},
            {centre + QPoint(halfW - 5, halfH - 5), PictureColour, "picture's bottom right corner"},
            {centre + QPoint(-halfW - 6, 0), Qt::black, "left of the picture"},
            {centre + QPoint(0, halfH + 6), Qt::black, "below the picture"},
            {QPoint(6, shown.height() - 6), Qt::black, "screen's bottom left corner"},
        };
        for (const Probe &probe : probes) {
            const QRgb got = shown.pixel(probe.at);
            QVERIFY2(Near(got, probe.want), qPrintable(QStringLiteral("%1 at %2,%3 is %4").arg(
                QLatin1String(probe.what)).arg(probe.at.x()).arg(probe.at.y()).arg(Describe(got))));
        }

        const auto icon = e2e::waitForTrayIcon();
        QVERIFY2(icon, "no tray icon");
        RaiseTrayHost(icon->id);
        e2e::mouseClick(icon->center(), 1);
        shown = WaitForCentre(Qt::black);
        e2e::saveShot(shown, QStringLiteral("none.png"));
        // A plain colour: the same black everywhere away from the tray host.
        for (int y = shown.height() / 8; y < shown.height(); y += shown.height() / 8) {
            for (int x = shown.width() / 8; x < shown.width() * 3 / 4; x += shown.width() / 8) {
                QVERIFY2(Near(shown.pixel(x, y), Qt::black),
                         qPrintable(QStringLiteral("%1,%2 is %3").arg(x).arg(y).arg(Describe(shown.pixel(x, y)))));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestDesktopSession)
#include "test_desktop_session.moc"
