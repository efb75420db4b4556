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
    const char *schema;
    // Keys that take the picture: file URIs, or a plain path for MATE (which has no URI key).
    QStringList uriKeys;
    QString pathKey;
};

// GNOME (with Budgie and Unity, which read GNOME's keys), Cinnamon and MATE.
Flavour FlavourOf(DesktopKind kind)
{
    if (kind == DesktopKind::Cinnamon)
        return {"org.cinnamon.desktop.background", {QStringLiteral("picture-uri")}, {}};
    if (kind == DesktopKind::Mate)
        return {"org.mate.background", {}, QStringLiteral("picture-filename")};
    return {"org.gnome.desktop.background",
            {QStringLiteral("picture-uri"), QStringLiteral("picture-uri-dark")}, {}};
}

class GSettingsBackend : public DesktopBackend
{
public:
    GSettingsBackend(Flavour flavour, DesktopRunner &runner)
        : m_flavour(std::move(flavour)), m_runner(runner)
    {
    }

    bool CachesByPath() const override { return true; }

    bool Apply(const QString &file, const QImage &) override
    {
        if (file == QLatin1String(" ")) {
            Set(QStringLiteral("primary-color"), VariantString(QStringLiteral("#000000")));
            Set(QStringLiteral("color-shading-type"), VariantString(QStringLiteral("solid")));
            // MATE's picture options have no "none": an empty file name shows the colour alone.
            if (m_flavour.uriKeys.isEmpty())
                return Set(m_flavour.pathKey, VariantString(QString()));
            return Set(QStringLiteral("picture-options"), VariantString(QStringLiteral("none")));
        }
        return ShowPicture(file, QStringLiteral("centered"));
    }

    // All three lay one picture over every monitor as they stand ("spanned").
    bool ShowsSpanned() const override { return true; }
    bool ApplySpanned(const QString &file, const QImage &picture) override
    {
        if (file == QLatin1String(" "))
            return Apply(file, picture);
        return ShowPicture(file, QStringLiteral("spanned"));
    }

private:
    bool ShowPicture(const QString &file, const QString &options)
    {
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
        Set(QStringLiteral("primary-color"), VariantString(QStringLiteral("#000000")));
        Set(QStringLiteral("color-shading-type"), VariantString(QStringLiteral("solid")));
        return Set(QStringLiteral("picture-options"), VariantString(options));
    }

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

std::unique_ptr<DesktopBackend> CreateGSettingsBackend(DesktopKind flavour, DesktopRunner &runner)
{
    return std::make_unique<GSettingsBackend>(FlavourOf(flavour), runner);
}

} // namespace platform
