#pragma once

#include <optional>
#include <string>
#include <xcb/xcb.h>

// Reading what clients publish on a display. Names are only looked up, never
// created: a display where nobody ever published has no such atoms.
//
// Stays with its readers.

// The atom of that name, or XCB_ATOM_NONE where nobody made one.
xcb_atom_t existingAtom(xcb_connection_t *connection, const std::string &name);

// A window's property as it stands: whether it is there at all, of any
// type, and its bytes when they are of the given type (or any) and in units
// of the given format (8, 16 or 32 bits), read whole within maxBytes.
struct PropertyReading {
    bool present = false;
    std::optional<std::string> value;
};
PropertyReading readWindowProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                                   xcb_atom_t type, uint8_t format, uint32_t maxBytes);

// Its bytes alone, as above; nothing otherwise.
std::optional<std::string> windowProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                                          xcb_atom_t type, uint8_t format, uint32_t maxBytes);

// The window that owns a selection, or XCB_WINDOW_NONE where none does.
xcb_window_t selectionOwner(xcb_connection_t *connection, const std::string &selectionName);

// A property of the window that owns a selection, as programs publish
// things on a display (a settings daemon its settings, dbus-launch its bus),
// in 8-bit units, as above.
std::optional<std::string> selectionOwnerProperty(xcb_connection_t *connection, const std::string &selectionName,
                                                  const std::string &propertyName, xcb_atom_t type, uint32_t maxBytes);
