// The machine id that names a display's bus, and the bus address a display
// publishes (any client of the display can own that selection). Input: one
// byte N, N bytes of the machine-id file, then the property.
#include "find_session_bus_without_launching_one.h"
#include "require.h"

#include <cstdint>
#include <regex>
#include <string>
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
    // What reaches the environment can only be one local bus: a unix: path
    // or abstract name, in D-Bus's escaping, with at most a guid beside it.
    static const std::regex localBus = [] {
        // A byte as D-Bus writes it in an address, any but NUL.
        const std::string byte = R"(([-0-9A-Za-z_/.\\*]|%([0-9A-Fa-f][1-9A-Fa-f]|[1-9A-Fa-f][0-9A-Fa-f])))";
        const std::string place = "(path=(/|%2[fF])" + byte + "*|abstract=" + byte + "+)";
        const std::string guid = "guid=[0-9a-f]{32}";
        return std::regex("unix:(" + place + "(," + guid + ")?|" + guid + "," + place + ")");
    }();
    require(address.empty() || std::regex_match(address, localBus), "a local bus address");
    return 0;
}
