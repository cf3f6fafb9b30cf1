#pragma once

#include <xcb/xcb.h>

// What the program reads from the display before the toolkit connects (the
// buses published there, the settings daemon's settings and its owner) comes
// through this one connection of its own. It is opened at the first need,
// quietly: why a display cannot be opened is said once, by the toolkit's
// connection that follows. It closes when this goes, before the toolkit's
// opens.
//
// Goes with the start's readings of the display (start/start_readings.h).
class DisplayBeforeTheToolkit
{
  public:
    DisplayBeforeTheToolkit() = default;
    ~DisplayBeforeTheToolkit();
    DisplayBeforeTheToolkit(const DisplayBeforeTheToolkit &) = delete;
    DisplayBeforeTheToolkit &operator=(const DisplayBeforeTheToolkit &) = delete;

    // The connection to DISPLAY, or nullptr when it cannot be opened.
    xcb_connection_t *connection();
    // The screen DISPLAY names.
    int screen();

  private:
    bool tried = false;
    xcb_connection_t *opened = nullptr;
    int preferredScreen = 0;
};
