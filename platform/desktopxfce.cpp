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
        QStringList properties;
        for (const QByteArray &line : list.standardOutput.split('\n')) {
            const QString property = QString::fromUtf8(line).trimmed();
            if (!property.isEmpty())
                properties.append(property);
        }
        const bool none = file == QLatin1String(" ");
        // image-style: 0 none, 1 centred.
        const QString style = none ? QStringLiteral("0") : QStringLiteral("1");
        bool any = false;
        for (const QString &property : std::as_const(properties)) {
            if (!property.endsWith(QLatin1String("/last-image")))
                continue;
            if (!none && !Set(property, file, false))
                continue;
            const QString styleProperty = property.chopped(int(qstrlen("last-image")))
                                          + QStringLiteral("image-style");
            Set(styleProperty, style, !properties.contains(styleProperty));
            any = true;
        }
        return any;
    }

private:
    bool Set(const QString &property, const QString &value, bool create)
    {
        QStringList arguments{QStringLiteral("-c"), Channel, QStringLiteral("-p"), property};
        if (create)
            arguments << QStringLiteral("-n") << QStringLiteral("-t") << QStringLiteral("int");
        arguments << QStringLiteral("-s") << value;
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
