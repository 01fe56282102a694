#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "screens/net_session.h"

namespace {

// The session screen's font has letters, digits, ".", ":" and "-", but no
// slash: a broker's address is shown without one.
TEST(SessionPage, ARoomsBrokerIsShownInTheFontsOwnGlyphs) {
    SessionLobby l;
    l.hosting = true;
    l.code = "HXRTPZ";
    for (const auto& [broker, shown] : std::vector<std::pair<std::string, std::string>>{
             {"mqtt://127.0.0.1:7792", "MQTT 127.0.0.1:7792"},
             {"mqtts://rooms.example.org:8883", "MQTTS ROOMS.EXAMPLE.ORG:8883"}}) {
        l.broker = broker;
        const SessionPage page = MakeSessionPage(l);
        ASSERT_EQ(page.where.size(), 2u);
        EXPECT_EQ(page.where[0], "THROUGH A ROOM ON");
        EXPECT_EQ(page.where[1], shown);
    }
}

}  // namespace
