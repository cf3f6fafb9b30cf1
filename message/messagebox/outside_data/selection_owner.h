#pragma once

#include <string>
#include <xcb/xcb.h>

// Who owns a selection on the display (a settings daemon's _XSETTINGS_S0):
// nobody, one of the user's own processes, or someone else. The X server
// says which local process opened the owner's connection (X-Resource); a
// client that is not local, a server without the extension, or a process
// of another user's is not the user's. Nothing the owner itself publishes
// (_NET_WM_PID) is taken for it.
//
// Stays with its reader (look/).
enum class SelectionOwner { Nobody, TheUser, SomeoneElse };
SelectionOwner ownerOfSelection(xcb_connection_t *connection, const std::string &selectionName);
