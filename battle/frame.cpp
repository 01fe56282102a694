#include "battle/frame.h"

#include <cstdio>

#include "app/display.h"
#include "app/settings.h"
#include "battle/state.h"
#include "bombs/bombs.h"
#include "platform/display.h"
#include "players/draw.h"
#include "players/keys.h"
#include "players/players.h"

namespace {

// Terrain 1-3 and Item 1-7 tiles; row 0 of each table is "nothing drawn".
constexpr plat::Rect kTerrainTiles[4] = {{}, {0, 0, 16, 16}, {16, 0, 32, 16}, {32, 0, 48, 16}};
constexpr plat::Rect kItemTiles[8] = {
    {},
    {0, 112, 16, 128},
    {16, 112, 32, 128},
    {32, 112, 48, 128},
    {64, 96, 80, 112},
    {48, 112, 64, 128},
    {64, 112, 80, 128},
    {80, 112, 96, 128},
};

float Clock() { return static_cast<float>(plat::ClockSeconds()); }

}  // namespace

void DrawBackground() {
    plat::Surface& bb = *BackBuffer;
    SetForeColor(bb, kBackgroundGreen);
    SetFillColor(bb, kBackgroundGreen);
    DrawBox(bb, 640, 2 * ScreenTop + 400, 0, 0);
    SetForeColor(bb, 0);
    SetFillColor(bb, 0);
    DrawBox(bb, 640, ScreenTop, 0, 0);  // empty in the 400-line mode
    DrawBox(bb, 0, 440, 640, 480);      // below the screen in the 400-line mode
}

void DrawMap() {
    const RoundState& s = Round();
    const RoundView& v = View();
    plat::Surface& bb = *BackBuffer;
    for (int y = 0; y < kMapHeight; ++y) {
        const int32_t py = v.PlayfieldY + 16 * y;
        for (int x = 0; x < kMapWidth; ++x) {
            const int32_t px = v.PlayfieldX + 16 * x;
            const int16_t t = s.Terrain(x, y);
            if (t >= 1 && t <= 3) BltFast(bb, px, py, *v.TileSheet, kTerrainTiles[t], DDBLTFAST_WAIT);
            const int16_t i = s.Item(x, y);
            if (i >= 1 && i <= 7) BltFast(bb, px, py, *v.SpriteSheet, kItemTiles[i], DDBLTFAST_SRCCOLORKEY_WAIT);
        }
    }
}

FrameOutcome DrawPlayers(int pulse) {
    for (int p = 1; p <= 4; ++p) {
        const FrameOutcome o = KeyCheck(p);
        if (o != FrameOutcome::Continue) return o;
        DrawMan(p);
        DrawText_G(p, pulse);
    }
    return FrameOutcome::Continue;
}

// The clock is read afresh for each use, as seconds since midnight: the
// measurement that spans midnight gives a negative rate once. The count of
// frames is the round's (CountFrame).
void MeasureFrameRate() {
    RoundView& v = View();
    if (Round().FrameTiming.FrameCount == 30) {
        if (v.LastTime != 0) v.FramesPerSecond = 30 / (Clock() - v.LastTime);
        v.LastTime = Clock();
    }
    CountFrame();
}

std::string FormatRate(float framesPerSecond) {
    // printf rounds the exact binary value, ties to even.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(framesPerSecond));
    std::string s = buf;
    // "#.00" has no integer digits below 1.
    const size_t digits = s[0] == '-' ? 1 : 0;
    if (s.compare(digits, 2, "0.") == 0) s.erase(digits, 1);
    return s;
}

std::string BannerText(float framesPerSecond, int16_t screenTop) {
    const char* mode = screenTop == 0 ? "> 640*400*8  speed:" : "> 640*480*8  speed:";
    return std::string("<PYROKIT ") + "V01L93" + mode + FormatRate(framesPerSecond) + "/sec";
}

void DrawBanner() {
    plat::Surface& bb = *BackBuffer;
    TextFont.size = 6;
    SetFont(bb, TextFont);
    SetForeColor(bb, plat::Rgb(255, 255, 255));
    MeasureFrameRate();
    const float rate = View().FramesPerSecond;
    if (ScreenTop == 0) {
        DrawText(bb, 0, 390, BannerText(rate, ScreenTop));
    } else if (ScreenTop == 40) {
        DrawText(bb, 0, 470, BannerText(rate, ScreenTop));
    }
}

FrameOutcome BltEvents() {
    DrawBackground();
    DrawMap();
    const int pulse = StepBlink();
    DrawBomb();
    if (const FrameOutcome o = DrawPlayers(pulse); o != FrameOutcome::Continue) return o;
    DrawBanner();
    return FrameOutcome::Continue;
}
