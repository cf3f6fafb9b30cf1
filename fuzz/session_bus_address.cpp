// The bus address a display publishes (any client of the display can own
// that selection). Input: the property.
#include "outside_data/bus_address.h"
#include "require.h"

#include <cstdint>
#include <regex>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view property(reinterpret_cast<const char *>(data), size);
    const std::string address = localBusAddressFrom(property);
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
