// Error descriptions and the operating-system query of start-up.
#include <set>

#include <gtest/gtest.h>

#include "app/errortext.h"
#include "app/startup.h"
#include "platform/os.h"

namespace {

TEST(ErrorText, TheRowsAsTheyStand) {
    const std::pair<uint32_t, const char*> rows[] = {
        {0, "エラーは発生してません"},
        {5, "メソッドに渡された1つ以上のパラメータが正しくありません。"},
        {7, "DirectDrawが処理を行うのに十分なメモリがありません｡"},
        {0x80004001u, "サポートされてない処理です｡"},
        {0x80004005u, "未定義のエラー状態です｡"},
        {0x88760005u, "オブジェクトはすでに初期化されています｡"},
        {0x8876017Cu, "DirectDrawが処理を行うのに十分なディスプレイ メモリがありません｡"},
    };
    for (auto [key, text] : rows) EXPECT_EQ(DirectDrawErrorText(static_cast<int32_t>(key)), text) << key;
}

TEST(ErrorText, NumbersNotInTheTable) {
    EXPECT_EQ(DirectDrawErrorText(53), "例外エラーです｡ 53");
    EXPECT_EQ(DirectDrawErrorText(-1), "例外エラーです｡ -1");
    EXPECT_EQ(DirectDrawErrorText(13), "例外エラーです｡ 13");
    // A display code the table leaves out, shown as the signed number it is.
    EXPECT_EQ(DirectDrawErrorText(static_cast<int32_t>(0x88760001u)), "例外エラーです｡ -2005532671");
}

TEST(ErrorText, AllKeysInTableOrderEachWithItsOwnText) {
    std::vector<uint32_t> expected = {0, 5, 7, 0x80004001u, 0x80004005u, 0x800401F0u};
    for (uint32_t code : {5, 10, 20, 40, 55, 90, 95, 100, 110, 120, 130, 145, 150, 160, 170, 180, 205, 210,
                          212, 215, 220, 222, 225, 230, 240, 250, 255, 260, 280, 290, 310, 316, 317, 320,
                          330, 335, 340, 350, 360, 380, 382, 384, 387, 400, 410, 420, 430, 435, 440, 450,
                          460, 470, 480, 490, 510, 520, 537, 540})
        expected.push_back(0x88760000u + code);
    for (uint32_t code = 561; code <= 592; ++code) expected.push_back(0x88760000u + code);
    for (uint32_t code : {600, 601, 620, 630, 640, 660, 680, 690, 695, 699}) expected.push_back(0x88760000u + code);
    ASSERT_EQ(expected.size(), 106u);

    auto table = ErrorTextTable();
    ASSERT_EQ(table.size(), expected.size());
    std::set<std::string> texts;
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(static_cast<uint32_t>(table[i].number), expected[i]) << "row " << i;
        EXPECT_EQ(DirectDrawErrorText(table[i].number), table[i].text);
        texts.insert(table[i].text);
    }
    EXPECT_EQ(texts.size(), table.size());
}

TEST(PlatformId, AsksTheSystemOnlyOnce) {
    PlatformRecord = {};
    const int before = plat::VersionQueryCount();
    EXPECT_EQ(GetPlatformId(), 2);
    EXPECT_EQ(plat::VersionQueryCount(), before + 1);
    EXPECT_EQ(PlatformRecord.info.size, 276u);
    EXPECT_EQ(PlatformRecord.filled, True);
    EXPECT_EQ(GetPlatformId(), 2);
    EXPECT_EQ(plat::VersionQueryCount(), before + 1);
}

TEST(PlatformId, AKeptRecordIsAnsweredFromMemory) {
    // Whatever the queries gave the first time is what every later call sees.
    PlatformRecord = {};
    PlatformRecord.filled = True;
    PlatformRecord.info.platformId = 1;
    const int before = plat::VersionQueryCount();
    EXPECT_EQ(GetPlatformId(), 1);
    EXPECT_EQ(plat::VersionQueryCount(), before);
    PlatformRecord = {};
}

}  // namespace
