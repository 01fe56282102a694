// The game's settings table: every record that carries the settings (a
// demo's header, a session's settings packet) starts from the table's values.
#include <gtest/gtest.h>

#include "app/record/demo.h"
#include "app/settings/game_settings.h"
#ifdef PYROKIT_NET
#include "app/net/netpacket.h"
#endif

namespace {

template <class Record>
void ExpectTableStarts(const Record& r) {
#define PYRO_EXPECT_START(Name, field, py, low, high, start, wire, Kind) \
    EXPECT_EQ(SettingByte(r.field), start) << #Name;
    PYRO_GAME_SETTINGS(PYRO_EXPECT_START)
#undef PYRO_EXPECT_START
}

TEST(GameSettings, EveryRecordStartsFromTheTable) {
    ExpectTableStarts(Demo{});
#ifdef PYROKIT_NET
    ExpectTableStarts(netpkt::Packet{});
#endif
}

}  // namespace
