// Feeds arbitrary bytes to the network session's packet reader. A refused
// packet leaves what it reads into alone and says why; an accepted one,
// written out again, is the very same bytes and reads back the same.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/net/netpacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    netpkt::Packet p;
    p.reason = "untouched";
    std::string why;
    if (!netpkt::Decode(data, size, p, why)) {
        if (why.empty() || p.reason != "untouched") std::abort();
        return 0;
    }
    const std::vector<uint8_t> again = netpkt::Encode(p);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
    netpkt::Packet back;
    if (!netpkt::Decode(again.data(), again.size(), back, why) || !(back == p)) std::abort();
    return 0;
}
