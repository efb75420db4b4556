// SPDX-License-Identifier: MIT
#include <QUrl>

#include "platform/desktopbackends.h"

namespace platform {

namespace {

// A GVariant text literal of a string, as `gsettings set` parses its value.
QString VariantString(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

struct Flavour
{
    const char *name;
    const char *schema;
    // Keys that take the picture: file URIs, or a plain path for MATE.
    QStringList uriKeys;
    QString pathKey;
};

// GNOME (with Budgie and Unity, which read GNOME's keys), Cinnamon and MATE.
Flavour FlavourNamed(const QString &name)
{
    if (name == QLatin1String("cinnamon"))
        return {"cinnamon", "org.cinnamon.desktop.background", {QStringLiteral("picture-uri")}, {}};
    if (name == QLatin1String("mate"))
        return {"mate", "org.mate.background", {}, QStringLiteral("picture-filename")};
    return {"gnome", "org.gnome.desktop.background",
            {QStringLiteral("picture-uri"), QStringLiteral("picture-uri-dark")}, {}};
}

class GSettingsBackend : public DesktopBackend
{
public:
    GSettingsBackend(Flavour flavour, DesktopRunner &runner)
        : m_flavour(std::move(flavour)), m_runner(runner)
    {
    }

    QString Name() const override { return QString::fromLatin1(m_flavour.name); }
    bool CachesByPath() const override { return true; }

    bool Apply(const QString &file, const QImage &) override
    {
        const bool none = file == QLatin1String(" ");
        if (!none) {
            // Nothing else is touched unless the picture itself was taken.
            const QString uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
            bool any = false;
            for (const QString &key : m_flavour.uriKeys) {
                // picture-uri-dark exists only in newer schemas.
                any = Set(key, VariantString(uri)) || any;
            }
            if (!m_flavour.pathKey.isEmpty())
                any = Set(m_flavour.pathKey, VariantString(file)) || any;
            if (!any)
                return false;
        }
        Set(QStringLiteral("primary-color"), VariantString(QStringLiteral("#000000")));
        Set(QStringLiteral("color-shading-type"), VariantString(QStringLiteral("solid")));
        return Set(QStringLiteral("picture-options"),
                   VariantString(none ? QStringLiteral("none") : QStringLiteral("centered")));
    }

private:
    bool Set(const QString &key, const QString &value)
    {
        const auto result = m_runner.Run(
            QStringLiteral("gsettings"),
            {QStringLiteral("set"), QString::fromLatin1(m_flavour.schema), key, value});
        return result.finished && result.exitCode == 0;
    }

    Flavour m_flavour;
    DesktopRunner &m_runner;
};

} // namespace

std::unique_ptr<DesktopBackend> CreateGSettingsBackend(const QString &flavour, DesktopRunner &runner)
{
    return std::make_unique<GSettingsBackend>(FlavourNamed(flavour), runner);
}

} // namespace platform
