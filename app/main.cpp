// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QWidget>

#include "platform/singleinstance.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    // A second start ends at once, silently.
    platform::SingleInstance instance;
    if (!instance.tryAcquire())
        return 0;

    QWidget placeholder;
    placeholder.setWindowTitle(QStringLiteral("Vorelt"));
    placeholder.resize(348, 192);
    placeholder.show();
    return app.exec();
}
