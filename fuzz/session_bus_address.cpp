// The machine id that names a display's bus, and the bus address a display
// publishes (any client of the display can own that selection). Input: one
// byte N, N bytes of the machine-id file, then the property.
#include "find_session_bus_without_launching_one.h"
#include "require.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const size_t idBytes = std::min<size_t>(static_cast<uint8_t>(input[0]), size - 1);
    const std::string id = machineIdFrom(input.substr(1, idBytes));
    // It becomes part of a selection's name.
    require(id.empty() || (id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos),
            "machine id");
    const std::string_view property = input.substr(1 + idBytes);
    const std::string address = sessionBusAddressFrom(property);
    // libdbus reads it as a C string: cut short, it would name another bus.
    require(address.empty() || address == property, "address is the property");
    require(address.find('\0') == std::string::npos, "address has no NUL");
    return 0;
}
