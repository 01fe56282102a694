// Bombs and fire in the composed battle frame: over the arena, under the
// players.
#include <gtest/gtest.h>

#include "app/media/display.h"
#include "battle/frame.h"
#include "bombs_fixture.h"
#include "rules_now.h"

namespace {

using namespace bomb_test;

// The pixels of keyed copies of `tiles` of the sprite sheet, in order, over
// the background, or over the unkeyed `wall` tile.
bool ShowsLayers(int x, int y, const std::vector<plat::Rect>& tiles, const plat::Rect* wall = nullptr) {
    for (int v = 0; v < 16; ++v)
        for (int u = 0; u < 16; ++u) {
            uint8_t want = wall ? View().TileSheet->Row(wall->top + v)[wall->left + u] : kGreen;
            for (const plat::Rect& t : tiles) {
                const uint8_t px = View().SpriteSheet->Row(t.top + v)[t.left + u];
                if (px != 0) want = px;
            }
            if (BackBuffer->Row(Py(y) + v)[Px(x) + u] != want) return false;
        }
    return true;
}

TEST(BombFrameTest, BombsAndFireLieOverTheArenaAndUnderThePlayers) {
    OpenBombRound();
    BattleState& s = Battle();
    SetArena({"5...+"}, 10, 9);
    PlaceBomb(10, 9, 2, "NORMAL", 5);
    const int blowing = PlaceBomb(12, 9, 2, "NORMAL", 5);
    s.Bomb[blowing].Fuse = 21 * 12 - 1;
    s.Man[1].X = 12;
    s.Man[1].Y = 9;
    s.Man[1].Shield = True;  // so it is drawn alive in the fire
    BltEvents(SampleFrameInput());

    const plat::Rect item5{48, 112, 64, 128}, wall{0, 0, 16, 16};
    const int a = s.Man[1].AnimFrame;
    const plat::Rect man1{16 * a, 0, 16 * a + 16, 16};
    EXPECT_TRUE(ShowsLayers(10, 9, {item5, BombTile(0, false)}));  // the bomb over the item
    EXPECT_TRUE(ShowsLayers(11, 9, {kFireTile}));
    EXPECT_TRUE(ShowsLayers(12, 9, {kFireTile, man1}));  // the player over the fire
    EXPECT_TRUE(ShowsLayers(13, 9, {kFireTile}));
    EXPECT_TRUE(ShowsLayers(14, 9, {}, &wall));  // ring 2 is not reached yet
}

// Fire, then a bomb, then fire again on one cell: the later fire is drawn
// over the bomb as the walk goes.
TEST(BombFrameTest, ALaterBlastsFireCoversABombDrawnOverAnEarlierOne) {
    OpenBombRound();
    BattleState& s = Battle();
    const int a = PlaceBomb(10, 9, 2, "NORMAL", 5);  // blowing on the cell
    const int b = PlaceBomb(10, 9, 2, "NORMAL", 5);  // resting on the same cell
    const int c = PlaceBomb(12, 9, 2, "NORMAL", 5);  // its ring 2 reaches the cell
    s.Bomb[a].Fuse = s.Bomb[c].Fuse = 21 * 12 - 1;
    Pass();
    EXPECT_TRUE(ShowsLayers(10, 9, {kFireTile, BombTile(0, false)}));
    Pass();
    EXPECT_TRUE(ShowsLayers(10, 9, {kFireTile, BombTile(0, false), kFireTile}));
    EXPECT_EQ(s.Bomb[b].Fuse, 21 * 12);
}

}  // namespace
