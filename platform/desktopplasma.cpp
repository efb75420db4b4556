// SPDX-License-Identifier: MIT
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include "platform/desktopbackends.h"

namespace platform {

namespace {

// A JavaScript string literal: JSON's, with the two line separators JSON leaves raw escaped.
QString ScriptString(const QString &text)
{
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    json = json.mid(1, json.size() - 2);
    json.replace(QChar(0x2028), QLatin1String("\\u2028"));
    json.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return json;
}

class PlasmaBackend : public DesktopBackend
{
public:
    explicit PlasmaBackend(DesktopRunner &runner) : m_runner(runner) {}

    bool CachesByPath() const override { return true; }
    bool ClearsWithPicture() const override { return true; }

    bool Apply(const QString &file, const QImage &) override
    {
        const QString uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
        // Only desktops that show a picture (org.kde.image) are changed; a slideshow or any
        // other plugin the user chose stays. FillMode 6 centres the picture at its own size.
        const QString script = QStringLiteral(
            "var image = %1;\n"
            "var all = desktops();\n"
            "for (var i = 0; i < all.length; i++) {\n"
            "    var d = all[i];\n"
            "    if (d.wallpaperPlugin !== \"org.kde.image\")\n"
            "        continue;\n"
            "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
            "    d.writeConfig(\"Color\", \"#000000\");\n"
            "    d.writeConfig(\"FillMode\", 6);\n"
            "    d.writeConfig(\"Image\", image);\n"
            "}\n").arg(ScriptString(uri));
        return m_runner.CallDBus(QStringLiteral("org.kde.plasmashell"),
                                 QStringLiteral("/PlasmaShell"),
                                 QStringLiteral("org.kde.PlasmaShell"),
                                 QStringLiteral("evaluateScript"), {script});
    }

private:
    DesktopRunner &m_runner;
};

} // namespace

std::unique_ptr<DesktopBackend> CreatePlasmaBackend(DesktopRunner &runner)
{
    return std::make_unique<PlasmaBackend>(runner);
}

} // namespace platform
