// SPDX-License-Identifier: MIT
// vorelt-bench-lists files|folders FOLDER [PATTERN]: opens FOLDER in the file set editor's file
// list (files matching PATTERN, default "*.bmp;*.jpg;*.gif") or folder list, and prints how
// long it took from the request until the list held every entry: "listed=N", "list_ms=T".
// Each figure is the median of RUNS requests (environment, default 7).
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include "ui/seteditor/folderlists.h"

namespace {

template<typename List, typename Start>
double TimeOnce(List &list, Start start)
{
    QEventLoop loop;
    QObject::connect(&list, &List::finished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    start();
    loop.exec();
    return timer.nsecsElapsed() / 1e6;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 2 || (args[0] != QLatin1String("files") && args[0] != QLatin1String("folders"))) {
        std::fprintf(stderr, "usage: vorelt-bench-lists files|folders FOLDER [PATTERN]\n");
        return 2;
    }
    const QString folder = args[1];
    const int runs = std::max(1, qEnvironmentVariableIntValue("RUNS") ? qEnvironmentVariableIntValue("RUNS") : 7);
    std::vector<double> times;
    int listed = 0;
    if (args[0] == QLatin1String("files")) {
        FileList list;
        list.resize(200, 200);
        list.show();
        const QString pattern = args.value(2, QStringLiteral("*.bmp;*.jpg;*.gif"));
        for (int i = 0; i < runs; ++i) {
            // Each run lists afresh: the list skips a folder and pattern it already shows.
            list.SetFolder(QStringLiteral("/"));
            list.SetPattern(QString());
            QEventLoop settle;
            QObject::connect(&list, &FileList::finished, &settle, &QEventLoop::quit);
            settle.exec();
            list.SetPattern(pattern);
            times.push_back(TimeOnce(list, [&] { list.SetFolder(folder); }));
            listed = int(list.Files().size());
        }
    } else {
        FolderList list;
        list.resize(200, 200);
        list.show();
        for (int i = 0; i < runs; ++i) {
            times.push_back(TimeOnce(list, [&] { list.Open(folder); }));
            // The subfolders: the rows after the chain, which ends at the current folder.
            listed = list.model()->rowCount() - list.currentIndex().row() - 1;
        }
    }
    std::printf("listed=%d\n", listed);
    std::printf("list_ms=%.2f\n", Median(times));
    return 0;
}
