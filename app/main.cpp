// SPDX-License-Identifier: MIT
#include <QApplication>

#include "ui/main/frmmain.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    frmMain window;
    // A second start has already ended its start-up without a trace.
    if (!window.Started())
        return 0;
    return app.exec();
}
