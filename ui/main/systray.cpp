// SPDX-License-Identifier: MIT
#include "ui/main/systray.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {
// Qt shows the icon as a StatusNotifierItem exactly when a watcher is on the session bus as
// the icon is made (and as an XEmbed icon otherwise).
bool StatusNotifierWatcherPresent()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()
           && bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"));
}
} // namespace

cSysTray::cSysTray(QObject *parent)
    : QObject(parent)
{
}

cSysTray::~cSysTray() = default;

// The platform icon is made only when it is first shown, so a second instance that ends at
// once never talks to the notification area.
void cSysTray::ensureIcon()
{
    if (m_icon)
        return;
    m_icon = new QSystemTrayIcon(this);
    m_icon->setIcon(m_trayicon);
    m_icon->setToolTip(m_traytip);
    m_menuOnHost = m_menu && StatusNotifierWatcherPresent();
    if (m_menuOnHost)
        m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                const int shift = int(QGuiApplication::queryKeyboardModifiers());
                switch (reason) {
                case QSystemTrayIcon::Trigger:
                    Q_EMIT MouseDown(LeftButton, shift);
                    break;
                case QSystemTrayIcon::Context:
                    // A host that shows the exported menu itself asks for nothing more.
                    if (!m_menuOnHost)
                        Q_EMIT MouseDown(RightButton, shift);
                    break;
                case QSystemTrayIcon::MiddleClick:
                    Q_EMIT MouseDown(MiddleButton, shift);
                    break;
                default:
                    break;
                }
            });
}

void cSysTray::setIntray(bool shown)
{
    m_intray = shown;
    if (shown) {
        ensureIcon();
        m_icon->show();
    } else if (m_icon) {
        m_icon->hide();
    }
}

void cSysTray::setTraytip(const QString &tip)
{
    m_traytip = tip;
    if (m_icon)
        m_icon->setToolTip(tip);
}

void cSysTray::setTrayicon(const QIcon &icon)
{
    m_trayicon = icon;
    if (m_icon)
        m_icon->setIcon(icon);
}

QRect cSysTray::geometry() const
{
    return m_icon ? m_icon->geometry() : QRect();
}

void cSysTray::showMessage(const QString &title, const QString &text)
{
    m_lastMessage = text;
    ++m_messagesShown;
    // Qt shows it only while the icon is in the notification area.
    if (m_icon)
        m_icon->showMessage(title, text, QSystemTrayIcon::Warning);
}
