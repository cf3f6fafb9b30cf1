#include "window/window_manager_focus_decision.h"

#include "outside_data/x_properties.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

// A window manager that answers in time answers within a few milliseconds;
// one that hangs must not keep the announcement back for longer than this.
constexpr int kAnswerDeadlineMilliseconds = 500;

// A window manager that died leaves its _NET_SUPPORTED behind; its check
// window, which names itself, goes with its connection.
bool windowManagerIsRunning(xcb_connection_t *connection, xcb_window_t root)
{
    const xcb_atom_t check = existingAtom(connection, "_NET_SUPPORTING_WM_CHECK");
    const auto named = windowProperty(connection, root, check, XCB_ATOM_WINDOW, 32, 4);
    if (!named || named->size() != sizeof(xcb_window_t)) {
        return false;
    }
    xcb_window_t child = XCB_WINDOW_NONE;
    std::memcpy(&child, named->data(), sizeof child);
    const auto itself = windowProperty(connection, child, check, XCB_ATOM_WINDOW, 32, 4);
    return itself && *itself == *named;
}

bool windowManagerAnswers(xcb_connection_t *connection, xcb_window_t root, xcb_atom_t question)
{
    if (!windowManagerIsRunning(connection, root)) {
        return false;
    }
    const auto supported =
        windowProperty(connection, root, existingAtom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 32, 64 * 1024);
    if (!supported) {
        return false;
    }
    for (size_t at = 0; at + sizeof(xcb_atom_t) <= supported->size(); at += sizeof(xcb_atom_t)) {
        xcb_atom_t atom = XCB_ATOM_NONE;
        std::memcpy(&atom, supported->data() + at, sizeof atom);
        if (atom == question) {
            return true;
        }
    }
    return false;
}

// Belongs to the window, so that it goes with it if the program ends before
// the window manager has answered.
class FocusDecision : public QObject, public QAbstractNativeEventFilter
{
  public:
    FocusDecision(xcb_connection_t *connection, QWidget &window, std::function<void(bool)> callback)
        : QObject(&window)
        , connection(connection)
        , window(static_cast<xcb_window_t>(window.winId()))
        , callback(std::move(callback))
    {
    }

    ~FocusDecision() override
    {
        qApp->removeNativeEventFilter(this);
        if (probe != XCB_WINDOW_NONE) {
            xcb_destroy_window(connection, probe);
            xcb_flush(connection);
        }
    }

    // Returns false when the window manager cannot be asked.
    bool ask()
    {
        // The window's own screen: the display name's, which need not be the first.
        xcb_get_geometry_reply_t *geometry =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
        const xcb_window_t root = geometry != nullptr ? geometry->root : xcb_window_t{XCB_WINDOW_NONE};
        std::free(geometry);
        if (root == XCB_WINDOW_NONE) {
            return false;
        }
        const xcb_atom_t question = existingAtom(connection, "_NET_REQUEST_FRAME_EXTENTS");
        answer = existingAtom(connection, "_NET_FRAME_EXTENTS");
        if (question == XCB_ATOM_NONE || answer == XCB_ATOM_NONE || !windowManagerAnswers(connection, root, question)) {
            return false;
        }
        probe = xcb_generate_id(connection);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);

        xcb_client_message_event_t request = {};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = probe;
        request.type = question;
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&request));
        xcb_flush(connection);
        QTimer::singleShot(kAnswerDeadlineMilliseconds, this, [this] { decide(); });
        return true;
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        switch (event->response_type & 0x7f) {
        case XCB_FOCUS_IN: {
            const auto *focus = reinterpret_cast<const xcb_focus_in_event_t *>(event);
            if (focus->event == window && focus->detail != XCB_NOTIFY_DETAIL_POINTER) {
                focused = true;
            }
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            if (change->window == probe && change->atom == answer && !answered) {
                answered = true;
                // Qt turns a focus change into an activation after this
                // event; decide once it has, then stop watching.
                QMetaObject::invokeMethod(
                    this, [this] { decide(); }, Qt::QueuedConnection);
            }
            break;
        }
        default:
            break;
        }
        return false;
    }

  private:
    void decide()
    {
        if (decided) {
            return;
        }
        decided = true;
        qApp->removeNativeEventFilter(this);
        // A focus change that came before this filter was installed shows
        // as an active window.
        const bool wasFocused = focused || static_cast<QWidget *>(parent())->isActiveWindow();
        callback(wasFocused);
        deleteLater();
    }

    xcb_connection_t *connection;
    xcb_window_t window;
    std::function<void(bool)> callback;
    bool answered = false;
    bool decided = false;
    xcb_window_t probe = XCB_WINDOW_NONE;
    xcb_atom_t answer = XCB_ATOM_NONE;
    bool focused = false;
};

} // namespace

void whenWindowManagerHasDecidedFocus(QWidget &window, std::function<void(bool focused)> callback)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        callback(false);
        return;
    }
    auto *decision = new FocusDecision(x11->connection(), window, callback);
    if (!decision->ask()) {
        delete decision;
        callback(window.isActiveWindow());
        return;
    }
    // Deleted once it has decided, or with the window.
    qApp->installNativeEventFilter(decision);
}
