#pragma once

#include <optional>
#include <string>
#include <xcb/xcb.h>

// A property of the window that owns a selection, as programs publish
// things on a display (a settings daemon its settings, dbus-launch its bus):
// the property's bytes when the selection has an owner and the property is
// there, of the given type (or any) and in 8-bit units, read whole within
// maxBytes. Nothing otherwise. Names are only looked up, never created: a
// display where nobody ever published has no such atoms.
std::optional<std::string> selectionOwnerProperty(xcb_connection_t *connection, const std::string &selectionName,
                                                  const std::string &propertyName, xcb_atom_t type, uint32_t maxBytes);
