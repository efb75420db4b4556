// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <QElapsedTimer>

#include <wayland-client.h>

#include "platform/desktopbackends.h"

namespace platform {

namespace {

// The compositor's socket as libwayland finds it: WAYLAND_DISPLAY (default wayland-0), relative
// to XDG_RUNTIME_DIR unless it is a full path.
QByteArray SocketPath()
{
    QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty())
        name = "wayland-0";
    if (name.startsWith('/'))
        return name;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QByteArray() : runtime + '/' + name;
}

struct Probe
{
    bool layerShell = false;
    bool done = false;
};

void OnGlobal(void *data, wl_registry *, uint32_t, const char *interface, uint32_t)
{
    if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0)
        static_cast<Probe *>(data)->layerShell = true;
}
void OnGlobalRemove(void *, wl_registry *, uint32_t) {}
const wl_registry_listener RegistryListener{OnGlobal, OnGlobalRemove};

void OnSyncDone(void *data, wl_callback *, uint32_t)
{
    static_cast<Probe *>(data)->done = true;
}
const wl_callback_listener SyncListener{OnSyncDone};

} // namespace

bool WaylandOffersLayerShell(int timeoutMs)
{
    // A connection of our own on the socket: WAYLAND_SOCKET, a descriptor handed over for one
    // connection, stays for the windows.
    const QByteArray path = SocketPath();
    sockaddr_un address{};
    if (path.isEmpty() || size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return false;
    }
    wl_display *display = wl_display_connect_to_fd(fd); // owns fd from here on
    if (!display) {
        ::close(fd);
        return false;
    }
    Probe probe;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &probe);
    // The compositor answers the sync after it has announced every global.
    wl_callback *sync = wl_display_sync(display);
    wl_callback_add_listener(sync, &SyncListener, &probe);
    QElapsedTimer clock;
    clock.start();
    // A compositor that hangs must not hold the program's start: read with a deadline.
    while (!probe.done && !probe.layerShell) {
        while (wl_display_prepare_read(display) != 0)
            wl_display_dispatch_pending(display);
        if (wl_display_flush(display) < 0) {
            wl_display_cancel_read(display);
            break;
        }
        const qint64 left = timeoutMs - clock.elapsed();
        pollfd ready{wl_display_get_fd(display), POLLIN, 0};
        if (left <= 0 || ::poll(&ready, 1, int(left)) <= 0) {
            wl_display_cancel_read(display);
            qCInfo(lcDesktop) << "the Wayland compositor did not list its globals within" << timeoutMs << "ms";
            break;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
            break;
    }
    wl_callback_destroy(sync);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return probe.layerShell;
}

} // namespace platform
