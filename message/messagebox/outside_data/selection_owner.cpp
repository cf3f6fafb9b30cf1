#include "outside_data/selection_owner.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/res.h>

namespace {

template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_window_t ownerOf(xcb_connection_t *connection, const std::string &selectionName)
{
    ReplyPointer<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 1, static_cast<uint16_t>(selectionName.size()), selectionName.c_str()),
            nullptr),
        std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        return XCB_WINDOW_NONE;
    }
    ReplyPointer<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr), std::free);
    return owner ? owner->owner : xcb_window_t{XCB_WINDOW_NONE};
}

// The local process whose connection made RESOURCE, as the server knows it.
pid_t processOf(xcb_connection_t *connection, xcb_window_t resource)
{
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_res_id);
    if (extension == nullptr || extension->present == 0) {
        return -1;
    }
    xcb_res_client_id_spec_t asked = {resource, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    ReplyPointer<xcb_res_query_client_ids_reply_t> reply(
        xcb_res_query_client_ids_reply(connection, xcb_res_query_client_ids(connection, 1, &asked), nullptr),
        std::free);
    if (!reply) {
        return -1;
    }
    for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem > 0;
         xcb_res_client_id_value_next(&ids)) {
        if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
            xcb_res_client_id_value_value_length(ids.data) == 1) {
            return static_cast<pid_t>(*xcb_res_client_id_value_value(ids.data));
        }
    }
    return -1;
}

} // namespace

SelectionOwner ownerOfSelection(xcb_connection_t *connection, const std::string &selectionName)
{
    const xcb_window_t owner = ownerOf(connection, selectionName);
    if (owner == XCB_WINDOW_NONE) {
        return SelectionOwner::Nobody;
    }
    const pid_t process = processOf(connection, owner);
    struct stat status = {};
    const bool users =
        process > 0 && stat(("/proc/" + std::to_string(process)).c_str(), &status) == 0 && status.st_uid == getuid();
    return users ? SelectionOwner::TheUser : SelectionOwner::SomeoneElse;
}
