/*
 * Drives and inspects an X display over one xcb connection, mostly by sending a request and
 * waiting at once for its reply. What the window manager knows is read from properties on the root
 * window and on the clients' windows, nearly all of it through one helper that returns 32-bit
 * values. Requests to the manager go out as messages to the root window, and input is faked
 * through XTest. Requests without a reply are followed by a flush, or by a round trip where the
 * caller must find them already carried out. Most queries turn a failed reply into an empty or
 * false result, so that they can be polled while windows come and go.
 */
#include "x_client.h"

#include "wait.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <xcb/res.h>
#include <xcb/xtest.h>

namespace {

// xcb allocates replies with malloc and leaves them to the caller, so they must be released with
// free, not delete.
template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&free)>;

// Takes null as well, which is what xcb returns for a failed request; the result then tests false
// and frees nothing.
template <typename Reply> ReplyPointer<Reply> own(Reply *reply)
{
    return ReplyPointer<Reply>(reply, &free);
}

} // namespace

XClient::XClient(const std::string &display)
{
    int screenNumber = 0;
    connection = xcb_connect(display.c_str(), &screenNumber);
    // xcb_connect returns a connection object even on failure, and that object must be released
    // too. The destructor does not run when the constructor throws, so it is done here.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        throw std::runtime_error("cannot connect to X display " + display);
    }
    // The display name may select a screen, as in ":5.1"; xcb_connect reports its number, and the
    // iterator is stepped that far to reach the matching root window.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i) {
        xcb_screen_next(&screens);
    }
    root = screens.data->root;
}

XClient::~XClient()
{
    xcb_disconnect(connection);
}

// The 0 asks the server to create the atom if it does not exist yet, so a name that no client has
// used still works. Each call is a round trip, as nothing is cached; a failed one gives
// XCB_ATOM_NONE.
xcb_atom_t XClient::atom(const std::string &name)
{
    auto reply = own(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::string XClient::atomName(xcb_atom_t atomValue)
{
    auto reply = own(xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atomValue), nullptr));
    if (!reply) {
        return {};
    }
    // The name in the reply is not null-terminated, so its length has to be passed along.
    return std::string(xcb_get_atom_name_name(reply.get()),
                       static_cast<size_t>(xcb_get_atom_name_name_length(reply.get())));
}

// Reads a property as 32-bit values, whatever they mean: window ids, atoms or numbers. A missing
// property, one of another type and a window that is gone all come back as an empty list, so
// callers need just one check. The limit of 1024 is in 32-bit units; longer lists are cut there.
std::vector<uint32_t> XClient::cardinals(xcb_window_t window, const std::string &name, xcb_atom_t type)
{
    auto reply = own(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atom(name), type, 0, 1024), nullptr));
    if (!reply || reply->format != 32) {
        return {};
    }
    const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 16 bytes are 4 values. They are copied out before the reply is
    // freed.
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// Looks at the property alone, which outlives a manager that was killed;
// windowManagersCheckWindowExists tells the two cases apart.
bool XClient::hasWindowManager()
{
    return !cardinals(root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty();
}

bool XClient::windowManagersCheckWindowExists()
{
    const auto named = cardinals(root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    // Asking for the attributes of a destroyed window fails, which gives a null reply.
    return !named.empty() &&
           own(xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, named[0]), nullptr)) !=
               nullptr;
}

void XClient::pretendToBeAWindowManagerThatNeverAnswers()
{
    const xcb_window_t check = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, check, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    // Clients recognise a manager by the root window naming the check window and the check window
    // naming itself, so both get the property.
    for (const xcb_window_t window : {root, check}) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_SUPPORTING_WM_CHECK"),
                            XCB_ATOM_WINDOW, 32, 1, &check);
    }
    const xcb_atom_t supported[] = {atom("_NET_REQUEST_FRAME_EXTENTS"), atom("_NET_FRAME_EXTENTS"),
                                    atom("_NET_ACTIVE_WINDOW")};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32,
                        std::size(supported), supported);
    // The server handles a connection's requests in order, so once this reply arrives the window
    // and properties above are in place. The focus itself is of no interest, and the reply is
    // freed right away.
    own(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// Asks for zero bytes of the list, because its type alone shows that it exists: an empty list
// still has the type WINDOW, while a missing one has none.
bool XClient::windowManagerListsItsWindows()
{
    auto reply = own(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 0), nullptr));
    return hasWindowManager() && reply && reply->type == XCB_ATOM_WINDOW;
}

bool XClient::windowManagerAnswersRequests()
{
    // The probe is created once and kept for later calls. It stays unmapped, so it neither appears
    // on the screen nor gets managed.
    if (probe == XCB_WINDOW_NONE) {
        probe = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    // An answer to an earlier call would otherwise still be there and pass for a new one. The
    // deletion is sent before the request, so it cannot wipe out the fresh answer.
    xcb_delete_property(connection, probe, atom("_NET_FRAME_EXTENTS"));
    sendToWindowManager(probe, "_NET_REQUEST_FRAME_EXTENTS", 0, 0);
    // The wait is short because callers can ask again; a manager that is still starting up gives
    // false after about half a second.
    return waitUntil([&] { return !frameExtents(probe).empty(); }, std::chrono::milliseconds(500));
}

bool XClient::selectionHasOwner(const std::string &selection)
{
    auto reply =
        own(xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom(selection)), nullptr));
    return reply && reply->owner != XCB_WINDOW_NONE;
}

void XClient::publishOnSelection(const std::string &selection, const std::string &property, const std::string &text)
{
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    // The text is stored before the selection is taken, so whoever sees the new owner also finds
    // the property on it.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(property), XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(text.size()), text.data());
    xcb_set_selection_owner(connection, window, atom(selection), XCB_CURRENT_TIME);
    // Taking a selection has no reply of its own, so the owner is read back to learn whether it
    // worked.
    auto reply =
        own(xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom(selection)), nullptr));
    if (!reply || reply->owner != window) {
        throw std::runtime_error("could not take the selection " + selection);
    }
}

void XClient::setRootProperty(const std::string &property, const std::string &text)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atom(property), XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(text.size()), text.data());
    // A round trip: the property is there before the caller goes on.
    own(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// The value is what the client itself wrote on its window; a window without it gives nullopt.
std::optional<pid_t> XClient::pidOf(xcb_window_t window)
{
    const auto windowPid = cardinals(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
    if (windowPid.empty()) {
        return std::nullopt;
    }
    return static_cast<pid_t>(windowPid[0]);
}

std::vector<xcb_window_t> XClient::windowsOf(pid_t pid)
{
    std::vector<xcb_window_t> found;
    for (const xcb_window_t window : cardinals(root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW)) {
        // An empty optional never equals a pid, so windows that do not state their process are
        // left out.
        if (pidOf(window) == pid) {
            found.push_back(window);
        }
    }
    return found;
}

std::optional<xcb_window_t> XClient::activeWindow()
{
    const auto active = cardinals(root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    // A manager may keep the property and set it to no window while nothing is active; that counts
    // the same as a missing property.
    if (active.empty() || active[0] == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    return active[0];
}

// Viewable means that the window and all its ancestors are mapped, so a mapped window inside an
// unmapped frame gives false. It says nothing about being covered by other windows.
bool XClient::isViewable(xcb_window_t window)
{
    auto reply =
        own(xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

// A missing title and an empty one both give an empty string. The 1024 counts units of four bytes,
// so up to 4096 bytes are read.
std::string XClient::title(xcb_window_t window)
{
    auto reply = own(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 1024),
        nullptr));
    if (!reply) {
        return {};
    }
    return std::string(static_cast<const char *>(xcb_get_property_value(reply.get())),
                       static_cast<size_t>(xcb_get_property_value_length(reply.get())));
}

Rect XClient::geometry(xcb_window_t window)
{
    auto size = own(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    // The geometry reply gives the position relative to the parent, which is the frame once a
    // manager has reparented the window. Translating the window's own corner (0, 0) gives its
    // place on the root instead.
    auto position = own(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
    if (!size || !position) {
        return {};
    }
    return {position->dst_x, position->dst_y, size->width, size->height};
}

// Empty until the property has been set, which is what windowManagerAnswersRequests polls for.
std::vector<uint32_t> XClient::frameExtents(xcb_window_t window)
{
    return cardinals(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
}

SizeHints XClient::sizeHints(xcb_window_t window)
{
    const auto values = cardinals(window, "WM_NORMAL_HINTS", XCB_ATOM_WM_SIZE_HINTS);
    SizeHints hints;
    // The fields read below end at index 6, and 7 and 8 hold the maximum size; a shorter property
    // leaves every hint at its default.
    if (values.size() < 9) {
        return hints;
    }
    const uint32_t flags = values[0];
    // Bit 0 is a position chosen by the user, bit 2 one chosen by the program; bits 4 and 5 mark
    // the minimum and maximum size. Flags of 0x34 thus mean a program's position with both limits.
    // The minimum is copied whatever bit 4 says, so hasMinimum must be checked before using it.
    hints.hasPosition = (flags & (1U << 0)) || (flags & (1U << 2));
    hints.hasMinimum = flags & (1U << 4);
    hints.hasMaximum = flags & (1U << 5);
    hints.minWidth = static_cast<int>(values[5]);
    hints.minHeight = static_cast<int>(values[6]);
    return hints;
}

std::vector<std::string> XClient::states(xcb_window_t window)
{
    std::vector<std::string> names;
    for (const uint32_t state : cardinals(window, "_NET_WM_STATE", XCB_ATOM_ATOM)) {
        names.push_back(atomName(state));
    }
    return names;
}

// Gives an image of size 0 by 0 when the pixels cannot be had. The server refuses, for example,
// when the window is not viewable or part of it lies outside the screen.
Image XClient::capture(xcb_window_t window)
{
    const Rect area = geometry(window);
    Image image;
    auto reply = own(
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                          static_cast<uint16_t>(area.width), static_cast<uint16_t>(area.height), ~0U),
                            nullptr));
    if (!reply || reply->depth < 24) {
        return image;
    }
    const auto *data = reinterpret_cast<const uint32_t *>(xcb_get_image_data(reply.get()));
    const int length = xcb_get_image_data_length(reply.get()) / 4;
    if (length < area.width * area.height) {
        return image;
    }
    image.width = area.width;
    image.height = area.height;
    image.pixels.reserve(static_cast<size_t>(length));
    for (int i = 0; i < area.width * area.height; ++i) {
        // The top byte is not part of the colour; dropping it lets pixels be compared directly
        // with each other and with the background.
        image.pixels.push_back(data[i] & 0xffffffU);
    }
    return image;
}

// Only sends the request. For a managed window the manager decides what becomes of it, so the new
// size has to be waited for.
void XClient::requestResize(xcb_window_t window, int width, int height)
{
    const uint32_t values[] = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(connection);
}

// Window managers listen on the root window for the substructure events, so the message is sent
// there with those masks, while the window it concerns is named inside. The data fields not given
// stay zero. Nothing is awaited: the effect shows later, in the window's state or properties.
void XClient::sendToWindowManager(xcb_window_t window, const std::string &messageType, uint32_t first, uint32_t second)
{
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(messageType);
    event.data.data32[0] = first;
    event.data.data32[1] = second;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(connection);
}

void XClient::requestClose(xcb_window_t window)
{
    // Source 2: a pager or other tool acting for the user.
    sendToWindowManager(window, "_NET_CLOSE_WINDOW", XCB_CURRENT_TIME, 2);
}

void XClient::requestActivate(xcb_window_t window)
{
    // This message has its source first and the time second, the reverse of _NET_CLOSE_WINDOW.
    sendToWindowManager(window, "_NET_ACTIVE_WINDOW", 2, XCB_CURRENT_TIME);
}

// Returns as soon as the requests are sent, so a caller that needs the window managed has to wait
// for isManaged.
xcb_window_t XClient::showPlainWindow()
{
    const Rect screen = geometry(root);
    constexpr int size = 40;
    // Twice the size leaves a gap as wide as the window itself: on a 1280x1024 screen it starts at
    // (1200, 944) and ends 40 pixels short of both edges.
    const int x = screen.width - 2 * size;
    const int y = screen.height - 2 * size;
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t background[] = {0x808080};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, static_cast<int16_t>(x), static_cast<int16_t>(y),
                      size, size, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL,
                      background);
    // WM_NORMAL_HINTS with a position the user chose, so the window manager
    // keeps it there; WM_HINTS taking input, so it can be focused.
    constexpr uint32_t userPosition = 1, userSize = 2;
    // The flags come first, then position and size; the remaining fields are zero and no flag
    // announces them.
    const uint32_t normalHints[18] = {userPosition | userSize, static_cast<uint32_t>(x), static_cast<uint32_t>(y), size,
                                      size};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                        18, normalHints);
    constexpr uint32_t inputHint = 1;
    const uint32_t hints[9] = {inputHint, 1};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    // Mapping comes last, since the manager reads the hints when it takes the window over.
    xcb_map_window(connection, window);
    xcb_flush(connection);
    return window;
}

// Also false while there is no client list, so it can be polled from the moment the window is
// created.
bool XClient::isManaged(xcb_window_t window)
{
    const auto managed = cardinals(root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
    return std::find(managed.begin(), managed.end(), window) != managed.end();
}

void XClient::refuseNewLocalClients()
{
    constexpr uint8_t familyLocalHost = 252; // "local:" to xhost
    xcb_change_hosts(connection, XCB_HOST_MODE_DELETE, familyLocalHost, 0, nullptr);
    // Waits until the server has handled the removal, so that a client started after this call
    // meets the new rule.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

std::vector<pid_t> XClient::clientPids()
{
    // XCB_NONE in place of a client id asks about all clients at once.
    xcb_res_client_id_spec_t everyLocalPid = {XCB_NONE, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    auto reply = own(
        xcb_res_query_client_ids_reply(connection, xcb_res_query_client_ids(connection, 1, &everyLocalPid), nullptr));
    if (!reply) {
        // Throws instead of returning an empty list, which would read as a process having no
        // connections left.
        throw std::runtime_error("the X server did not list its clients");
    }
    std::vector<pid_t> pids;
    for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem > 0;
         xcb_res_client_id_value_next(&ids)) {
        // A pid is a single 32-bit value; entries of another length are skipped.
        if (xcb_res_client_id_value_value_length(ids.data) == 1) {
            pids.push_back(static_cast<pid_t>(*xcb_res_client_id_value_value(ids.data)));
        }
    }
    return pids;
}

// The list has one entry per connection, so a process that opened two is counted twice.
int XClient::clientCountOf(pid_t pid)
{
    const auto pids = clientPids();
    return static_cast<int>(std::count(pids.begin(), pids.end(), pid));
}

// Asks the server for the root's children instead of reading the manager's list, so it finds
// unmapped windows and works without a manager.
std::vector<xcb_window_t> XClient::rootWindowsOf(pid_t pid)
{
    auto reply = own(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    std::vector<xcb_window_t> found;
    if (!reply) {
        return found;
    }
    const xcb_window_t *children = xcb_query_tree_children(reply.get());
    for (int i = 0; i < xcb_query_tree_children_length(reply.get()); ++i) {
        if (pidOf(children[i]) == pid) {
            found.push_back(children[i]);
        }
    }
    return found;
}

// Each fact is a separate query, so a window can vanish halfway through; it then shows as pid ?
// with an empty title and not viewable, and the report still completes.
std::string XClient::describeWindows()
{
    std::ostringstream out;
    const auto active = activeWindow();
    out << "window manager: " << (hasWindowManager() ? "running" : "none") << "; active window: ";
    if (active) {
        // The stream stays in hexadecimal until told otherwise, so it is set back before the
        // counts are printed.
        out << "0x" << std::hex << *active << std::dec;
    } else {
        out << "none";
    }
    const auto managed = cardinals(root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
    out << "; " << managed.size() << " managed window(s)";
    for (const xcb_window_t window : managed) {
        const auto windowPid = pidOf(window);
        out << "\n  0x" << std::hex << window << std::dec << " pid "
            << (windowPid ? std::to_string(*windowPid) : std::string("?")) << " \"" << title(window) << "\" "
            << (isViewable(window) ? "viewable" : "not viewable");
    }
    return out.str();
}

// Searches the server's current mapping, since keycodes depend on the keyboard layout. Throws when
// no key gives the symbol unshifted.
xcb_keycode_t XClient::keycodeFor(uint32_t wanted)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const auto count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    auto reply = own(xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr));
    if (!reply) {
        throw std::runtime_error("cannot read the keyboard mapping");
    }
    // The table has one row per keycode, starting at min_keycode: with 7 symbols per row, the row
    // for min_keycode + 3 begins at index 21.
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply.get());
    const int perKeycode = reply->keysyms_per_keycode;
    for (int code = 0; code < count; ++code) {
        // Only the unshifted symbol, so that no modifier is implied.
        if (syms[code * perKeycode] == wanted) {
            return static_cast<xcb_keycode_t>(setup->min_keycode + code);
        }
    }
    throw std::runtime_error("no key produces keysym " + std::to_string(wanted));
}

// Queues one event without flushing; the public methods end with a round trip that sends it. The
// coordinates matter for motion only, where a detail of 0 makes them absolute.
void XClient::fakeInput(uint8_t type, uint8_t detail, int rootX, int rootY)
{
    xcb_test_fake_input(connection, type, detail, XCB_CURRENT_TIME, root, static_cast<int16_t>(rootX),
                        static_cast<int16_t>(rootY), 0);
}

void XClient::movePointer(int rootX, int rootY)
{
    fakeInput(XCB_MOTION_NOTIFY, 0, rootX, rootY);
    // After this the server has moved the pointer, though the clients may not have handled their
    // events yet. The same holds for the clicks and keys below.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

void XClient::click(int rootX, int rootY)
{
    // Moves first, because the server delivers a button press to the window under the pointer.
    fakeInput(XCB_MOTION_NOTIFY, 0, rootX, rootY);
    fakeInput(XCB_BUTTON_PRESS, 1);
    fakeInput(XCB_BUTTON_RELEASE, 1);
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

void XClient::pressChord(const std::vector<uint32_t> &keysyms)
{
    // All keys are looked up before any is pressed, so an unknown keysym throws without leaving
    // another key held down.
    std::vector<xcb_keycode_t> codes;
    for (const uint32_t sym : keysyms) {
        codes.push_back(keycodeFor(sym));
    }
    for (const xcb_keycode_t code : codes) {
        fakeInput(XCB_KEY_PRESS, code);
    }
    // For {AltLeft, F4} this lets go of F4 while Alt is still down, as a hand would.
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
        fakeInput(XCB_KEY_RELEASE, *code);
    }
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// The key stays down on the server after this returns, affecting later input, until releaseKey is
// called with the same keysym.
void XClient::holdKey(uint32_t keysym)
{
    fakeInput(XCB_KEY_PRESS, keycodeFor(keysym));
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

void XClient::releaseKey(uint32_t keysym)
{
    fakeInput(XCB_KEY_RELEASE, keycodeFor(keysym));
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

std::string firstDifference(const Image &ours, const Image &theirs)
{
    std::ostringstream out;
    // Sizes are compared first, because the loop below uses one index for both images.
    if (ours.width != theirs.width || ours.height != theirs.height) {
        out << "sizes differ: " << ours.width << "x" << ours.height << " against " << theirs.width << "x"
            << theirs.height;
        return out.str();
    }
    size_t differing = 0;
    size_t first = ours.pixels.size();
    for (size_t i = 0; i < ours.pixels.size(); ++i) {
        if (ours.pixels[i] != theirs.pixels[i]) {
            first = std::min(first, i);
            ++differing;
        }
    }
    // An index turns into a column and a row by the width: with 100 pixels per row, index 250 is
    // (50, 2).
    if (differing > 0) {
        out << differing << " pixels differ, the first at (" << first % static_cast<size_t>(ours.width) << ", "
            << first / static_cast<size_t>(ours.width) << "): 0x" << std::hex << ours.pixels[first] << " against 0x"
            << theirs.pixels[first];
    }
    return out.str();
}
