/*
 * Finds the selection's owner window, asks the X server which local process made it, and compares
 * the user of that process's /proc folder with our own. Where no owner window is found the answer
 * is Nobody; a failure in a later step gives SomeoneElse.
 */
#include "outside_data/selection_owner.h"

#include "outside_data/x_properties.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/res.h>

namespace {

template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

// The local process whose connection made RESOURCE, as the server knows it.
pid_t processOf(xcb_connection_t *connection, xcb_window_t resource)
{
    // Sending a request of an extension the server lacks would make xcb shut the whole connection
    // down, so its presence is checked first.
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
        // Only the process id was asked for: one value, when the server knows it.
        if (xcb_res_client_id_value_value_length(ids.data) == 1) {
            return static_cast<pid_t>(*xcb_res_client_id_value_value(ids.data));
        }
    }
    return -1;
}

} // namespace

SelectionOwner ownerOfSelection(xcb_connection_t *connection, const std::string &selectionName)
{
    const xcb_window_t owner = selectionOwner(connection, selectionName);
    if (owner == XCB_WINDOW_NONE) {
        return SelectionOwner::Nobody;
    }
    const pid_t process = processOf(connection, owner);
    struct stat status = {};
    // For process 1234 this reads the owner of /proc/1234. The -1 of a failed lookup stops before
    // stat, and a process that has ended has no folder.
    const bool users =
        process > 0 && stat(("/proc/" + std::to_string(process)).c_str(), &status) == 0 && status.st_uid == getuid();
    return users ? SelectionOwner::TheUser : SelectionOwner::SomeoneElse;
}
