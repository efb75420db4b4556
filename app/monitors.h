// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QTimer>

class QScreen;

// Tells when the monitors changed (added, removed, resized, moved, another made primary) and
// then stayed as they are for a moment: a dock, a mode switch or a projector come as a burst
// of screen changes, and the wallpaper is remade once after the last. Does nothing without a
// QGuiApplication.
class MonitorWatcher : public QObject
{
    Q_OBJECT
public:
    explicit MonitorWatcher(int settleMs = 1000, QObject *parent = nullptr);

Q_SIGNALS:
    void layoutSettled();

private:
    void Watch(QScreen *screen);
    void Changed();

    QTimer m_settle;
};
