// SPDX-License-Identifier: MIT
#include "app/oneshot.h"

#include <cstdio>
#include <utility>

#include "app/appsession.h"

namespace {

void PrintError(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

} // namespace

int RunOneShotChange(platform::InstanceRequest request, std::optional<int> setAnswerMs)
{
    // No window is given to the session: every message it has goes to standard error.
    AppSession::Options options;
    options.setAnswerMs = setAnswerMs;
    AppSession session(std::move(options));
    // As the one instance (the caller holds the lock) it tidies up as a start does.
    session.TidyUp();
    session.ShowRecordedWallpaper();
    if (request == platform::InstanceRequest::Panic) {
        if (session.Panic())
            return 0;
        PrintError(QStringLiteral("パニックモード用の壁紙に変更できませんでした。\n"));
        return 1;
    }
    // The current set in its own order, as the start-up makes it current; a change from cron
    // or a hotkey never moves on to another set.
    session.MakeSetCurrent(false);
    AppSession::ChangeResult result = AppSession::ChangeResult::NotShown;
    if (request == platform::InstanceRequest::Previous) {
        result = session.Back();
        if (result == AppSession::ChangeResult::NoPicture) {
            PrintError(QStringLiteral("前に表示した壁紙がありません。\n"));
            return 1;
        }
    } else if (request == platform::InstanceRequest::Exclude) {
        if (!session.ExcludeShown()) {
            PrintError(QStringLiteral("表示しないようにできる壁紙がありません。\n"));
            return 1;
        }
        return 0;
    } else {
        result = session.ChangeNow();
    }
    switch (result) {
    case AppSession::ChangeResult::Changed:
        return 0;
    case AppSession::ChangeResult::NoPicture:
        PrintError(QStringLiteral("現在のセットに壁紙にできる画像がありません。\n"));
        return 1;
    case AppSession::ChangeResult::NoAnswer:
        PrintError(QStringLiteral("現在のセットのフォルダーが応答しません。\n"));
        return 1;
    case AppSession::ChangeResult::NotShown:
    case AppSession::ChangeResult::Busy:
        break;
    }
    PrintError(QStringLiteral("壁紙に変更できませんでした。\n"));
    return 1;
}
