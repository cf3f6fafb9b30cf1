#include "window/display_settings_held.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>

#include <algorithm>
#include <vector>
#include <xcb/xcb.h>

namespace {

class OtherClientsPropertyChangesHeld : public QAbstractNativeEventFilter
{
  public:
    explicit OtherClientsPropertyChangesHeld(xcb_connection_t *connection)
    {
        const xcb_setup_t *setup = xcb_get_setup(connection);
        idBase = setup->resource_id_base;
        idMask = setup->resource_id_mask;
        for (auto screens = xcb_setup_roots_iterator(setup); screens.rem > 0; xcb_screen_next(&screens)) {
            roots.push_back(screens.data->root);
        }
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) {
            return false;
        }
        const xcb_window_t window = reinterpret_cast<const xcb_property_notify_event_t *>(event)->window;
        const bool ours = (window & ~idMask) == idBase;
        const bool root = std::find(roots.begin(), roots.end(), window) != roots.end();
        return !ours && !root;
    }

  private:
    uint32_t idBase = 0;
    uint32_t idMask = 0;
    std::vector<xcb_window_t> roots;
};

} // namespace

void holdTheDisplaysSettings()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return;
    }
    // Lives as long as the application.
    static OtherClientsPropertyChangesHeld held(x11->connection());
    qGuiApp->installNativeEventFilter(&held);
}
