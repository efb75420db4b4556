// SPDX-License-Identifier: MIT
#include "app/commandline.h"

#include "config.h"
#include "platform/appinfo.h"

using platform::InstanceRequest;

namespace {

// One option of ours: its exact spelling, what main does with it and, for Run, the request passed
// on; Help and Version carry none.
struct Option
{
    const char *name;
    CommandLine::Action action;
    std::optional<InstanceRequest> request;
};
// Matched by exact, case-sensitive text; "-h" is a second spelling of help.
const Option Options[] = {
    {"--next", CommandLine::Action::Run, InstanceRequest::Next},
    {"--panic", CommandLine::Action::Run, InstanceRequest::Panic},
    {"--show", CommandLine::Action::Run, InstanceRequest::Show},
    {"--settings", CommandLine::Action::Run, InstanceRequest::Settings},
    {"--browse", CommandLine::Action::Run, InstanceRequest::Browse},
    {"--quit", CommandLine::Action::Run, InstanceRequest::Quit},
    {"--previous", CommandLine::Action::Run, InstanceRequest::Previous},
    {"--exclude", CommandLine::Action::Run, InstanceRequest::Exclude},
    {"--pause", CommandLine::Action::Run, InstanceRequest::Pause},
    {"--resume", CommandLine::Action::Run, InstanceRequest::Resume},
    {"--help", CommandLine::Action::Help, std::nullopt},
    {"-h", CommandLine::Action::Help, std::nullopt},
    {"--version", CommandLine::Action::Version, std::nullopt},
};

// Options QGuiApplication reads, and whether a value follows them.
struct QtOption
{
    const char *name;
    bool takesValue;
};
// takesValue makes the parser skip the following argument too, so "-display :1" drops both words.
const QtOption QtOptions[] = {
    {"-session", true},     {"-display", true},         {"-platform", true},
    {"-platformtheme", true}, {"-platformpluginpath", true}, {"-plugin", true},
    {"-style", true},       {"-stylesheet", true},      {"-name", true},
    {"-title", true},       {"-geometry", true},        {"-qwindowgeometry", true},
    {"-qwindowtitle", true}, {"-qwindowicon", true},    {"-reverse", false},
    {"-sync", false},       {"-nograb", false},         {"-dograb", false},
};

// Returns an address into the static table, valid for the whole program; nullptr when the argument
// is not one of Qt's.
const QtOption *FindQtOption(const QString &argument)
{
    for (const QtOption &o : QtOptions) {
        if (argument == QLatin1String(o.name))
            return &o;
    }
    return nullptr;
}

// Builds the result main prints to standard error before it exits with status 2.
CommandLine Invalid(const QString &message)
{
    CommandLine line;
    line.action = CommandLine::Action::Invalid;
    // The message ends with a line naming the help command under the current application name.
    line.error = message + QStringLiteral("\n使い方は「") + platform::ApplicationName()
                 + QStringLiteral(" --help」で表示されます。");
    return line;
}

} // namespace

CommandLine ParseCommandLine(const QStringList &arguments)
{
    QStringList ours;
    // Qt's options are dropped wherever they stand. For example, ["-session", "abc", "--next"]
    // leaves ["--next"]. A value option that comes last just moves i past the end.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (const QtOption *qt = FindQtOption(arguments[i])) {
            i += qt->takesValue ? 1 : 0;
            continue;
        }
        ours.append(arguments[i]);
    }
    // No argument of ours gives the default CommandLine: Run with no request, a plain start.
    if (ours.isEmpty())
        return {};
    // For example, "--next --pause" is refused, and both words are quoted in the message.
    if (ours.size() > 1)
        return Invalid(QStringLiteral("オプションは一つだけ指定できます：") + ours.join(QLatin1Char(' ')));
    for (const Option &o : Options) {
        if (ours.first() == QLatin1String(o.name)) {
            CommandLine line;
            line.action = o.action;
            line.request = o.request;
            return line;
        }
    }
    // Anything else, such as "--nxt" or a lone "-", is reported as unknown.
    return Invalid(QStringLiteral("不明なオプションです：") + ours.first());
}

QString UsageText()
{
    const QString name = platform::ApplicationName();
    return QStringLiteral("使い方：") + name + QStringLiteral(" [オプション]\n"
        "\n"
        "オプションなしで起動すると、タスクバーに常駐します。\n"
        "すでに常駐しているときは、そのメインウィンドウを表示します。\n"
        "\n"
        "  --next      今すぐ次の壁紙に変更する\n"
        "  --previous  前に表示した壁紙に戻す\n"
        "  --exclude   今の壁紙をセットから外し、二度と表示しない\n"
        "  --pause     一定時間ごとの変更を一時停止する\n"
        "  --resume    一定時間ごとの変更を再開する\n"
        "  --panic     パニックモード用の壁紙を表示する\n"
        "  --show      メインウィンドウを表示する\n"
        "  --settings  その他の設定を開く\n"
        "  --browse    壁紙の一覧を開く\n"
        "  --quit      常駐しているプログラムを終了する\n"
        "  --help      この説明を表示する（-h も同じ）\n"
        "  --version   バージョンを表示する\n"
        "\n"
        "常駐していないときの --next、--previous、--exclude と --panic は、\n"
        "壁紙を一度だけ変更して終了します。\n"
        "--pause と --resume は設定だけを変えて終了します。\n"
        "ウィンドウは開かず、メッセージは標準エラー出力に表示します。\n"
        "\n"
        "終了コード：\n"
        "  0  壁紙を変更した、または要求が受け付けられた\n"
        "  1  要求が受け付けられなかった、または常駐していないときの変更に失敗した\n"
        "  2  オプションの誤り、または起動中のプログラムがこの要求を知らない\n"
        "\n"
        "要求が受け付けられないのは、その他の設定を開いている間です\n"
        "（--show と --settings は設定画面を前面に出します）。\n"
        "壁紙の変更中に届いた要求は、変更が終わってから受け付けます。\n"
        "常駐していないときの変更は、壁紙にできる画像がないときも失敗します。\n");
}

QString VersionText()
{
    // For example, major 2 and minor 5 give "<title> (Ver.2.5)" with a line break.
    return platform::ApplicationTitle() + QStringLiteral(" (Ver.%1.%2)\n")
                                              .arg(VORELT_VERSION_MAJOR)
                                              .arg(VORELT_VERSION_MINOR);
}
