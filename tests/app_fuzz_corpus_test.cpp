// Inputs the fuzzers found interesting, read again by the text readers they
// came from: each is refused with its name and line or read back the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/record/automation.h"
#include "app/record/demo.h"
#include "app/start/config.h"
#ifdef PYROKIT_NET
#include "app/net/netpacket.h"
#endif
#include "app_support.h"
#include "platform/types.h"

namespace {

// Each test walks one folder of saved inputs and feeds every file to one parser. A refusal must
// come with a message, which for the text formats starts with the name passed in. Accepted
// settings, demos and packets are written out again and compared, which holds reader and writer to
// each other; scripts are only checked for frame order.
std::vector<std::string> Inputs(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(std::string(PYROKIT_FIXTURES) + "/" + folder))
        files.push_back(e.path().string());
    // Without this an empty folder would pass, as the callers' loops would run zero times.
    EXPECT_FALSE(files.empty()) << folder;
    return files;
}

TEST(FuzzCorpus, SettingsFiles) {
    for (const std::string& f : Inputs("fuzz-config")) {
        SCOPED_TRACE(f);
        try {
            ConfigRead r = ParseConfigText(apptest::ReadFile(f), "c.cfg");
            if (!r.versionOk) continue;
            ConfigRead again = ParseConfigText(ConfigFileText(r.gameSpeed, r.soundOn), "again.cfg");
            EXPECT_EQ(again.gameSpeed, r.gameSpeed);
            EXPECT_EQ(again.soundOn, r.soundOn);
        } catch (const plat::Error& e) {
            // Position 0 makes rfind a prefix test. A throw from the second parse also lands here
            // and fails, its text being named again.cfg.
            EXPECT_EQ(std::string(e.what()).rfind("c.cfg, line ", 0), 0u) << e.what();
        }
    }
}

TEST(FuzzCorpus, InputScripts) {
    for (const std::string& f : Inputs("fuzz-input")) {
        SCOPED_TRACE(f);
        std::vector<ScriptedKey> keys;
        std::string error;
        if (!ParseInputScript(apptest::ReadFile(f), "k.txt", keys, error)) {
            EXPECT_EQ(error.rfind("k.txt:", 0), 0u) << error;
            // Keys read before the bad line must not be left behind either.
            EXPECT_TRUE(keys.empty());
            continue;
        }
        // Equal frames are allowed: 5, 5, 7 passes, 7, 5 fails.
        for (size_t i = 1; i < keys.size(); ++i) EXPECT_LE(keys[i - 1].frame, keys[i].frame);
    }
}

TEST(FuzzCorpus, Demos) {
    for (const std::string& f : Inputs("fuzz-demo")) {
        SCOPED_TRACE(f);
        Demo d;
        std::string error;
        if (!ParseDemo(apptest::ReadFile(f), "d.txt", d, error)) {
            EXPECT_EQ(error.rfind("d.txt:", 0), 0u) << error;
            continue;
        }
        const std::string once = DemoText(d);
        Demo again;
        ASSERT_TRUE(ParseDemo(once, "again.txt", again, error)) << error;
        // Compared with the first rewrite, not the file, whose spelling may differ from
        // DemoText's.
        EXPECT_EQ(DemoText(again), once);
    }
}

#ifdef PYROKIT_NET
TEST(FuzzCorpus, NetworkPackets) {
    for (const std::string& f : Inputs("fuzz-netpacket")) {
        SCOPED_TRACE(f);
        const std::string bytes = apptest::ReadFile(f);
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        netpkt::Packet p;
        std::string why;
        if (!netpkt::Decode(data, bytes.size(), p, why)) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        const std::vector<uint8_t> again = netpkt::Encode(p);
        // Stricter than the demos: the input's own bytes must return.
        EXPECT_EQ(std::string(again.begin(), again.end()), bytes);
    }
}
#endif

}  // namespace
