/*
 * Filters the X events on their way to Qt. holdTheDisplaysSettings gathers the program's id range,
 * the root windows and two atoms once, and the filter it installs then asks
 * propertyChangeReachesQt about each property notification, holding back those it refuses. Every
 * other kind of event passes.
 */
#include "window/display_settings_held.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

xcb_atom_t atomNamed(xcb_connection_t *connection, const std::string &name)
{
    // Made where missing: a property made later still has this atom.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    // A failed request gives no atom, which propertyChangeReachesQt never matches.
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

class OtherPropertyChangesHeld : public QAbstractNativeEventFilter
{
  public:
    explicit OtherPropertyChangesHeld(WindowsQtWatches watched)
        : watched(std::move(watched))
    {
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit marks an event that a client sent with SendEvent; without it, such a
        // notification is judged like the server's own.
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) {
            return false;
        }
        const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        // Returning true keeps the event from Qt, hence the negation.
        return !propertyChangeReachesQt(change->window, change->atom, watched);
    }

  private:
    WindowsQtWatches watched;
};

} // namespace

bool propertyChangeReachesQt(xcb_window_t window, xcb_atom_t atom, const WindowsQtWatches &watched)
{
    // The mask holds the bits a client may vary in its ids. With base 0x2400000 and mask 0x1fffff,
    // window 0x2400007 reduces to 0x2400000 and is the program's own, while 0x2600007 reduces to
    // 0x2600000 and is not.
    if ((window & ~watched.ownIdMask) == watched.ownIdBase) {
        return true;
    }
    const bool root = std::find(watched.roots.begin(), watched.roots.end(), window) != watched.roots.end();
    return root && atom != XCB_ATOM_NONE && (atom == watched.workArea || atom == watched.supported);
}

void holdTheDisplaysSettings()
{
    // Null when Qt runs on a platform other than X11; nothing is installed then.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return;
    }
    xcb_connection_t *connection = x11->connection();
    WindowsQtWatches watched;
    const xcb_setup_t *setup = xcb_get_setup(connection);
    watched.ownIdBase = setup->resource_id_base;
    watched.ownIdMask = setup->resource_id_mask;
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem > 0; xcb_screen_next(&screens)) {
        watched.roots.push_back(screens.data->root);
    }
    watched.workArea = atomNamed(connection, "_NET_WORKAREA");
    watched.supported = atomNamed(connection, "_NET_SUPPORTED");
    // Lives as long as the application.
    static OtherPropertyChangesHeld held(std::move(watched));
    qGuiApp->installNativeEventFilter(&held);
}
