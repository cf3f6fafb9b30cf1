#include "outside_data/x_properties.h"

#include <cstdlib>
#include <memory>

namespace {

template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_intern_atom_cookie_t lookUpAtom(xcb_connection_t *connection, const std::string &name)
{
    return xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.c_str());
}

xcb_atom_t atomOf(xcb_connection_t *connection, xcb_intern_atom_cookie_t cookie)
{
    ReplyPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr), std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

} // namespace

xcb_atom_t existingAtom(xcb_connection_t *connection, const std::string &name)
{
    return atomOf(connection, lookUpAtom(connection, name));
}

std::optional<std::string> windowProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                                          xcb_atom_t type, uint8_t format, uint32_t maxBytes)
{
    if (property == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    ReplyPointer<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, window, property, type, 0, (maxBytes + 3) / 4), nullptr),
        std::free);
    if (!reply || reply->format != format || reply->bytes_after != 0 ||
        (type != XCB_GET_PROPERTY_TYPE_ANY && reply->type != type)) {
        return std::nullopt;
    }
    return std::string(static_cast<const char *>(xcb_get_property_value(reply.get())),
                       static_cast<size_t>(xcb_get_property_value_length(reply.get())));
}

std::optional<std::string> selectionOwnerProperty(xcb_connection_t *connection, const std::string &selectionName,
                                                  const std::string &propertyName, xcb_atom_t type, uint32_t maxBytes)
{
    const auto selectionCookie = lookUpAtom(connection, selectionName);
    const auto propertyCookie = lookUpAtom(connection, propertyName);
    const xcb_atom_t selection = atomOf(connection, selectionCookie);
    const xcb_atom_t property = atomOf(connection, propertyCookie);
    if (selection == XCB_ATOM_NONE || property == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    ReplyPointer<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr), std::free);
    if (!owner || owner->owner == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    return windowProperty(connection, owner->owner, property, type, 8, maxBytes);
}
