#include "battle/frame.h"

#include <cstdio>

#include "app/media/display.h"
#include "app/media/sound.h"
#include "app/settings/settings.h"
#include "battle/man_drawing.h"
#include "battle/state.h"
#include "platform/display.h"
#include "round/round_frame.h"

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

bool OnMap(int x, int y) { return x < kMapWidth && y < kMapHeight; }

// The bomb pass's tiles, copied straight into the frame in the order the
// pass laid them, so what it laid later covers them. A fire tile copied
// over a cell whose last copy was the fire tile is left out: a keyed copy
// of the same tile over itself changes no pixel, and full blasts hand the
// same cells to the fire many times over.
class PassTiles {
public:
    void Draw(const FrameEvent& e) {
        if (e.kind == FrameEvent::Kind::BombTile) {
            const int frame = e.value & 3, top = (e.value & 4) != 0 ? 96 : 80;
            Copy(e.x, e.y, {16 * frame, top, 16 * frame + 16, top + 16});
            if (OnMap(e.x, e.y)) fireOnTop_[e.y][e.x] = false;
        } else {
            const bool tracked = OnMap(e.x, e.y);
            if (tracked && fireOnTop_[e.y][e.x]) return;
            Copy(e.x, e.y, {64, 80, 80, 96});
            if (tracked) fireOnTop_[e.y][e.x] = true;
        }
    }

private:
    static void Copy(int x, int y, const plat::Rect& tile) {
        const RoundView& v = View();
        BltFast(*BackBuffer, v.PlayfieldX + 16 * x, v.PlayfieldY + 16 * y, *v.SpriteSheet, tile,
                DDBLTFAST_SRCCOLORKEY_WAIT);
    }
    bool fireOnTop_[kMapHeight][kMapWidth] = {};
};

// Hands a frame's events on in order, part by part: sounds to the sound,
// tiles to the frame.
class EventOutlet {
public:
    explicit EventOutlet(const FrameEvents& ev) : ev_(ev) {}
    void Through(int part) {
        for (; next_ < ev_.list.size() && ev_.list[next_].part <= part; ++next_) {
            const FrameEvent& e = ev_.list[next_];
            if (e.kind == FrameEvent::Kind::Sound) StartSoundEffect(e.value);
            else tiles_.Draw(e);
        }
    }

private:
    const FrameEvents& ev_;
    PassTiles tiles_;
    size_t next_ = 0;
};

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

// The clock is read afresh for each use, as seconds since midnight: the
// measurement that spans midnight gives a negative rate once. The count of
// frames is the round's (CountFrame, in the step).
void MeasureFrameRate(bool due) {
    RoundView& v = View();
    if (due) {
        if (v.LastTime != 0) v.FramesPerSecond = 30 / (Clock() - v.LastTime);
        v.LastTime = Clock();
    }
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

void DrawBanner(bool measureDue) {
    plat::Surface& bb = *BackBuffer;
    TextFont.size = 6;
    SetFont(bb, TextFont);
    SetForeColor(bb, plat::Rgb(255, 255, 255));
    MeasureFrameRate(measureDue);
    const float rate = View().FramesPerSecond;
    if (ScreenTop == 0) {
        DrawText(bb, 0, 390, BannerText(rate, ScreenTop));
    } else if (ScreenTop == 40) {
        DrawText(bb, 0, 470, BannerText(rate, ScreenTop));
    }
}

void HandOnFrameEvents(const FrameEvents& ev) { EventOutlet(ev).Through(255); }

FrameResult BltEvents(const FrameInput& in) {
    RoundState& s = Round();
    DrawBackground();
    DrawMap();
    const bool measureDue = s.FrameTiming.FrameCount == 30;
    static FrameEvents ev(FrameEvents::Keep::Everything);
    const FrameResult r = StepRound(s, in, ev);
    const int pulse = BlinkPulse(s.FrameTiming);
    // The frame's events go out as the frame reaches the part they came
    // from: a player's sounds before the yield of its status lines.
    EventOutlet out(ev);
    out.Through(0);
    for (int p = 1; p <= r.playersRun; ++p) {
        out.Through(p);
        const ManRecord& m = ev.man[p - 1];
        if (ev.shown[p - 1]) DrawMan(p, m);
        plat::DoEvents();
        DrawText_G(p, m, pulse);
    }
    if (r.outcome == FrameOutcome::Abandoned) return r;
    DrawBanner(measureDue);
    return r;
}
