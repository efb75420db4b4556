// SPDX-License-Identifier: MIT
#include "app/monitors.h"

#include <QGuiApplication>
#include <QScreen>

MonitorWatcher::MonitorWatcher(int settleMs, QObject *parent) : QObject(parent)
{
    // Single-shot and restarted by each change, so only the last change of a burst lets it fire.
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, this, &MonitorWatcher::layoutSettled);
    // In a plain QCoreApplication the cast gives null: only the timer is set up, and nothing ever
    // starts it.
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!application)
        return;
    // A new screen is watched before the change is noted, so its later resizes count too.
    connect(application, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        Watch(screen);
        Changed();
    });
    // A removed screen's own connections go with its QScreen object when Qt destroys it.
    connect(application, &QGuiApplication::screenRemoved, this, &MonitorWatcher::Changed);
    connect(application, &QGuiApplication::primaryScreenChanged, this, &MonitorWatcher::Changed);
    for (QScreen *screen : QGuiApplication::screens())
        Watch(screen);
}

void MonitorWatcher::Watch(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, &MonitorWatcher::Changed);
    // A new scale changes the device pixels though the logical geometry may stay.
    connect(screen, &QScreen::physicalDotsPerInchChanged, this, &MonitorWatcher::Changed);
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, &MonitorWatcher::Changed);
}

void MonitorWatcher::Changed()
{
    // start() on a running timer starts it over. With changes at 0, 400 and 700 ms and a 1000 ms
    // settle, layoutSettled comes once, at 1700 ms.
    m_settle.start();
}
