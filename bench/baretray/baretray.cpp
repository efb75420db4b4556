// SPDX-License-Identifier: MIT
// A bare Qt tray program: an icon and a right-click menu, nothing else. The UI benchmarks
// measure Vorelt against it.
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QPixmap pixmap(22, 22);
    pixmap.fill(QColor(40, 90, 160));
    QSystemTrayIcon icon{QIcon(pixmap)};
    icon.setToolTip(QStringLiteral("bare tray"));

    QMenu menu;
    menu.addAction(QStringLiteral("Change now"));
    menu.addMenu(QStringLiteral("Pictures"))->addAction(QStringLiteral("(none)"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Quit"), &app, &QApplication::quit);
    QObject::connect(&icon, &QSystemTrayIcon::activated, [&menu](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Context)
            menu.popup(QCursor::pos());
    });

    icon.show();
    return app.exec();
}
