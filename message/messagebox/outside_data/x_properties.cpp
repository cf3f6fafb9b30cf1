/*
 * Sends xcb requests and turns their replies into plain values, each reply held by a pointer that
 * frees it. Names become atoms, a selection's atom leads to its owner window, and the window to
 * its property. A failed request, a name without an atom and a selection without an owner come out
 * alike as none or empty, so a caller cannot tell them apart.
 */
#include "outside_data/x_properties.h"

#include <cstdlib>
#include <memory>

namespace {

template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

// The 1 asks for existing atoms only. This sends the request without waiting; atomOf collects the
// reply, once for each cookie.
xcb_intern_atom_cookie_t lookUpAtom(xcb_connection_t *connection, const std::string &name)
{
    return xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.c_str());
}

xcb_atom_t atomOf(xcb_connection_t *connection, xcb_intern_atom_cookie_t cookie)
{
    ReplyPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr), std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t ownerOfSelectionAtom(xcb_connection_t *connection, xcb_atom_t selection)
{
    if (selection == XCB_ATOM_NONE) {
        return XCB_WINDOW_NONE;
    }
    ReplyPointer<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr), std::free);
    return owner ? owner->owner : xcb_window_t{XCB_WINDOW_NONE};
}

} // namespace

xcb_atom_t existingAtom(xcb_connection_t *connection, const std::string &name)
{
    return atomOf(connection, lookUpAtom(connection, name));
}

// The request counts its length in units of 4 bytes, so maxBytes is rounded up: 10 asks for 3
// units, and a property of 12 bytes still comes back whole.
PropertyReading readWindowProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                                   xcb_atom_t type, uint8_t format, uint32_t maxBytes)
{
    if (property == XCB_ATOM_NONE) {
        return {};
    }
    // Any type, so that one request also says whether it is there at all.
    ReplyPointer<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, (maxBytes + 3) / 4),
            nullptr),
        std::free);
    PropertyReading reading;
    reading.present = reply && reply->type != XCB_ATOM_NONE;
    // A nonzero bytes_after means the value was cut off: it is dropped, while present stays true.
    // An empty property that matches gives an empty string, not nothing.
    if (reading.present && reply->format == format && reply->bytes_after == 0 &&
        (type == XCB_GET_PROPERTY_TYPE_ANY || reply->type == type)) {
        reading.value = std::string(static_cast<const char *>(xcb_get_property_value(reply.get())),
                                    static_cast<size_t>(xcb_get_property_value_length(reply.get())));
    }
    return reading;
}

std::optional<std::string> windowProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                                          xcb_atom_t type, uint8_t format, uint32_t maxBytes)
{
    return readWindowProperty(connection, window, property, type, format, maxBytes).value;
}

xcb_window_t selectionOwner(xcb_connection_t *connection, const std::string &selectionName)
{
    return ownerOfSelectionAtom(connection, existingAtom(connection, selectionName));
}

std::optional<std::string> selectionOwnerProperty(xcb_connection_t *connection, const std::string &selectionName,
                                                  const std::string &propertyName, xcb_atom_t type, uint32_t maxBytes)
{
    // Both names are sent before either reply is awaited, so the two lookups share one round trip.
    const auto selectionCookie = lookUpAtom(connection, selectionName);
    const auto propertyCookie = lookUpAtom(connection, propertyName);
    const xcb_atom_t selection = atomOf(connection, selectionCookie);
    const xcb_atom_t property = atomOf(connection, propertyCookie);
    const xcb_window_t owner = ownerOfSelectionAtom(connection, selection);
    if (owner == XCB_WINDOW_NONE || property == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    return windowProperty(connection, owner, property, type, 8, maxBytes);
}
