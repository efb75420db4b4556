// SPDX-License-Identifier: MIT
#include "platform/desktopbackends.h"

namespace platform {

namespace {

const QString Channel = QStringLiteral("xfce4-desktop");

class XfceBackend : public DesktopBackend
{
public:
    explicit XfceBackend(DesktopRunner &runner) : m_runner(runner) {}

    // xfdesktop reacts to a changed value only.
    bool CachesByPath() const override { return true; }

    bool Apply(const QString &file, const QImage &) override
    {
        // Every monitor and workspace has its own properties; only the ones xfdesktop made
        // are changed, since their names depend on the connector and cannot be guessed.
        const auto list = m_runner.Run(QStringLiteral("xfconf-query"),
                                       {QStringLiteral("-c"), Channel, QStringLiteral("-l")});
        if (!list.finished || list.exitCode != 0)
            return false;
        const bool none = file == QLatin1String(" ");
        // image-style: 0 none, 1 centred.
        const QString style = none ? QStringLiteral("0") : QStringLiteral("1");
        bool any = false;
        for (const QByteArray &line : list.standardOutput.split('\n')) {
            const QString property = QString::fromUtf8(line).trimmed();
            if (!property.endsWith(QLatin1String("/last-image")))
                continue;
            const QString folder = property.chopped(int(qstrlen("last-image")));
            // The style and the colour go first: xfdesktop redraws at each change, and the new
            // picture must never show, even briefly, in the style the old one had.
            // Around the picture, and with no picture, a plain black: color-style 0 is solid,
            // rgba1 its colour (xfdesktop's own default is a dark blue).
            Set(folder + QStringLiteral("color-style"), {QStringLiteral("int"), QStringLiteral("0")});
            Set(folder + QStringLiteral("rgba1"), {QStringLiteral("double"), QStringLiteral("0"),
                                                   QStringLiteral("double"), QStringLiteral("0"),
                                                   QStringLiteral("double"), QStringLiteral("0"),
                                                   QStringLiteral("double"), QStringLiteral("1")});
            if (!Set(folder + QStringLiteral("image-style"), {QStringLiteral("int"), style}))
                continue;
            any = none || Set(property, {file}) || any;
        }
        return any;
    }

private:
    // Sets a string (one value) or creates/sets a typed value ("int", "0") or array
    // ("double", "0", "double", "1", ...).
    bool Set(const QString &property, const QStringList &value)
    {
        QStringList arguments{QStringLiteral("-c"), Channel, QStringLiteral("-p"), property};
        if (value.size() == 1) {
            arguments << QStringLiteral("-s") << value.first();
        } else {
            arguments << QStringLiteral("-n");
            for (qsizetype i = 0; i + 1 < value.size(); i += 2)
                arguments << QStringLiteral("-t") << value[i] << QStringLiteral("-s") << value[i + 1];
        }
        const auto result = m_runner.Run(QStringLiteral("xfconf-query"), arguments);
        return result.finished && result.exitCode == 0;
    }

    DesktopRunner &m_runner;
};

} // namespace

std::unique_ptr<DesktopBackend> CreateXfceBackend(DesktopRunner &runner)
{
    return std::make_unique<XfceBackend>(runner);
}

} // namespace platform
