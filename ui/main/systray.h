// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QObject>
#include <QRect>
#include <QString>

class QMenu;
class QSystemTrayIcon;

// The tray icon as the main window uses it: an icon, its tip, whether it is shown, and a
// MouseDown event carrying the button. QSystemTrayIcon reports activations, not buttons:
// Trigger is the left button (1), Context the right button (2) and MiddleClick the middle
// button (4). The second press of a double click (DoubleClick) is not reported again, so a
// double click acts once.
class cSysTray : public QObject
{
    Q_OBJECT
public:
    enum Button { LeftButton = 1, RightButton = 2, MiddleButton = 4 };

    explicit cSysTray(QObject *parent = nullptr);
    ~cSysTray() override;

    bool intray() const { return m_intray; }
    // Once true the icon stays in the notification area; the program never removes it.
    void setIntray(bool shown);

    QString traytip() const { return m_traytip; }
    void setTraytip(const QString &tip);

    QIcon trayicon() const { return m_trayicon; }
    void setTrayicon(const QIcon &icon);

    // The tray menu. A host that speaks StatusNotifierItem (Wayland panels, KDE, GNOME's
    // AppIndicator extension) shows the menu itself, read over D-Bus: there a right click reaches
    // the program as the menu's aboutToShow, not as MouseDown. An XEmbed tray leaves the
    // menu to the program's right-click handler.
    void setMenu(QMenu *menu) { m_menu = menu; }
    // Whether the host shows the menu (a StatusNotifierItem host took the icon).
    bool menuOnHost() const { return m_menuOnHost; }

    // The notification area's geometry of the icon (empty when not shown); for tests.
    QRect geometry() const;

    // A warning balloon (or notification, on a StatusNotifierItem host) from the icon.
    void showMessage(const QString &title, const QString &text);
    // The last message shown and how many there were (tests: the offscreen platform has no
    // notification area to look at).
    QString lastMessage() const { return m_lastMessage; }
    int messagesShown() const { return m_messagesShown; }

Q_SIGNALS:
    // button: 1 left, 2 right, 4 middle; shift: the keyboard modifiers (unused by the program).
    void MouseDown(int button, int shift);

private:
    void ensureIcon();

    QSystemTrayIcon *m_icon = nullptr;
    QMenu *m_menu = nullptr;
    bool m_menuOnHost = false;
    bool m_intray = false;
    QString m_traytip;
    QIcon m_trayicon;
    QString m_lastMessage;
    int m_messagesShown = 0;
};
