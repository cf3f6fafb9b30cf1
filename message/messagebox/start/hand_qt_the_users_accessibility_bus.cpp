#include "start/hand_qt_the_users_accessibility_bus.h"

#include "outside_data/bus_address.h"
#include "outside_data/x_properties.h"
#include "qt_versions/known_qt_versions.h"

#include <QByteArray>
#include <QtGlobal>

#include <string>
#include <xcb/xcb.h>

namespace {

// Qt reads at most 512 bytes of it; an address that is not a bus's reads
// as nothing usable whatever its length.
constexpr uint32_t kMaxPropertyBytes = 4096;

xcb_window_t rootOf(xcb_connection_t *connection, int screen)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int skip = screen; skip > 0 && screens.rem > 0; --skip) {
        xcb_screen_next(&screens);
    }
    return screens.rem > 0 ? screens.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

} // namespace

void handQtTheUsersOwnAccessibilityBus(DisplayBeforeTheToolkit &display, Platform platform, SessionBus bus)
{
    if (platform != Platform::X11 || bus != SessionBus::Present || !qEnvironmentVariableIsEmpty("AT_SPI_BUS_ADDRESS")) {
        return;
    }
    xcb_connection_t *connection = display.connection();
    if (connection == nullptr) {
        return;
    }
    const xcb_window_t root = rootOf(connection, display.screen());
    const xcb_atom_t property = existingAtom(connection, "AT_SPI_BUS");
    const PropertyReading published =
        root == XCB_WINDOW_NONE ? PropertyReading()
                                : readWindowProperty(connection, root, property, XCB_ATOM_STRING, 8, kMaxPropertyBytes);
    if (!published.present) {
        return;
    }
    const std::string address =
        usersOwnBusAddress(published.value.value_or(std::string()), kPublishedBusAnswerMilliseconds);
    if (address.empty()) {
        // A transport libdbus does not know: it fails at once.
        qputenv("AT_SPI_BUS_ADDRESS", QByteArrayLiteral("disabled:"));
    } else if (runningQtTurnsOnForTheAccessibilityBusItIsGiven()) {
        qputenv("AT_SPI_BUS_ADDRESS", QByteArray(address.c_str()));
    }
    // Otherwise Qt reads the property itself, which named the user's bus.
}
