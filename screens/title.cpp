/*
 * Plays the title as one blocking run inside Form_Activate: fade frames until StepFade sets
 * Finished, a counted run of hold frames, then the menu. The file-level state carries the fade
 * from frame to frame, and the state dump and TitleFadeState read that same object. A frame
 * repaints the page on BackBuffer and then flips; fade frames pump events first, which lets a key
 * press reach Form_KeyDown. FadeStepFor, FadeBandColour and StepFade work on their arguments
 * alone, so the colour sequence can be stepped without a screen.
 */
#include "screens/title.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "app/media/display.h"
#include "app/record/state_dump.h"
#include "app/settings/settings.h"
#include "app/start/startup.h"
#include "battle/frame.h"
#include "platform/keys.h"
#include "platform/types.h"
#include "screens/menu.h"
#include "screens/screen_parts.h"

namespace {

constexpr uint32_t kTextColour = plat::Rgb(181, 178, 0);
constexpr plat::Rect kPicture{0, 0, 80, 39};

std::string Spaces(size_t n) { return std::string(n, ' '); }

// The page is laid out as 80 columns of the 8-pixel half-width cell, a
// full-width character taking two; trailing blanks keep every line 80 wide.
const std::string kHeader = " Windows 9x/NT用" + Spaces(65);
const std::string kBlank = Spaces(80);
// 31 + 14 + 35 = 80 columns, the seven full-width characters taking two each.
const std::string kSubtitle = Spaces(31) + "４人対戦ゲーム" + Spaces(35);

// Credits stand in the right half of their lines: the notice from column
// 38, the rest from column 44 beside the version tag. Our texts are ASCII,
// one column a byte.
std::string Credit(size_t column, const std::string& text) {
    // The subtraction is unsigned, so column plus text length must stay within 80; a longer text
    // would wrap round to a huge count of blanks.
    return Spaces(column) + text + Spaces(80 - column - text.size());
}
const std::string kNotice = Credit(38, "Created in 1991 by its first author");
const std::string kCredit1 = Credit(38, "Revised over the years by its players");
// 8 blanks and six full-width characters fill 20 columns, so 20 of the credit's 44 leading blanks
// are cut and its text still starts at column 44.
const std::string kCredit2 = Spaces(8) + "Ｖ０１Ｌ９３" + Credit(44, "Ported to another home computer").substr(20);
const std::string kCredit3 = Credit(44, "Ported to Windows 9x/NT");
const std::string kCredit4 = Credit(44, "Rebuilt for Linux with SDL2");
const std::string kCredit5 = Credit(44, "Thanks to everyone who played");

const std::string kFrameTop = Spaces(52) + "┏━━━━━━━━━━┓" + Spaces(4);
const std::string kFrameMiddle = Spaces(52) + "┃2002 卒業生を送る版 ┃　　";
// 16 columns of tag and 36 blanks make 52, the column where the two lines above start their
// border.
const std::string kFrameBottom = "PYROKIT <V01L93>" + Spaces(36) + "┗━━━━━━━━━━┛　　";

// PYROKIT, each letter five cells wide: a cell is a full-width "■" or two
// half-width blanks, letters one blank apart, two blanks at either end.
const char* const kLetters[7][7] = {
    {"####.", "#...#", "####.", ".###.", "#...#", "#####", "#####"},
    {"#...#", "#...#", "#...#", "#...#", "#..#.", "..#..", "..#.."},
    {"#...#", ".#.#.", "#...#", "#...#", "#.#..", "..#..", "..#.."},
    {"####.", "..#..", "####.", "#...#", "##...", "..#..", "..#.."},
    {"#....", "..#..", "#.#..", "#...#", "#.#..", "..#..", "..#.."},
    {"#....", "..#..", "#..#.", "#...#", "#..#.", "..#..", "..#.."},
    {"#....", "..#..", "#...#", ".###.", "#...#", "#####", "..#.."},
};

// Both kinds of cell take two columns, so the rows line up: 2 + 7 x 10 + 6 gaps + 2 = 80.
std::string BlockRow(int row) {
    std::string s = "  ";
    for (int letter = 0; letter < 7; ++letter) {
        if (letter > 0) s += ' ';
        for (const char* c = kLetters[row][letter]; *c != 0; ++c) s += *c == '#' ? "■" : "  ";
    }
    return s + "  ";
}

TitleState state;

void WriteTitleState(JsonWriter& w) {
    w.BeginObject();
    w.Key("FadeStep").Int(state.FadeStep);
    w.Key("FadeValue").Int(state.FadeValue);
    w.Key("FadeInDone").Bool(state.FadeInDone);
    w.Key("FadeOutDone").Bool(state.FadeOutDone);
    w.Key("Finished").Bool(state.Finished);
    w.Key("HoldCount").Int(state.HoldCount);
    w.EndObject();
}

// Text starts at x 0 whatever the line, so the blanks inside the string are what place it across
// the page.
void Line(int16_t y, const std::string& text) { DrawText(*BackBuffer, 0, ScreenTop + y, text); }

void DrawEditionFrame() {
    Line(336, kFrameTop);
    Line(352, kFrameMiddle);
    Line(368, kFrameBottom);
}

void DrawCredits() {
    Line(224, kSubtitle);
    Line(240, kNotice);
    Line(256, kCredit1);
    Line(272, kCredit2);
    Line(288, kCredit3);
    Line(304, kCredit4);
    Line(320, kCredit5);
}

class TitleScreen final : public plat::Screen {
public:
    const char* Name() const override { return "R_Title"; }

    void Form_Activate() override {
        // Must come before the first frame, since Picture dereferences the surface; Form_Unload
        // lets it go again.
        picture_ = LoadBitmapSurface(ProgramFile("kop.bmp"));
        state = TitleState{};
        state.FadeStep = FadeStepFor(GameSpeed);
        SetStateSection("title", WriteTitleState);
        while (!state.Finished) FadeFrame();
        // The hold yields nothing, so a key pressed now waits for the menu.
        const int32_t last = int32_t(GameSpeed) * 5;
        // The bound is inclusive: at speed 12 `last` is 60 and 61 frames are drawn.
        for (int32_t i = 0; i <= last; ++i) {
            state.HoldCount = i + 1;
            HoldFrame();
        }
        plat::ShowScreen(R_Menu());
    }

    // Esc quits; Enter or Space skips to the menu from the fade (the hold
    // yields nowhere, so there it runs its course); other keys do nothing.
    void Form_KeyDown(int16_t keyCode, int16_t) override {
        if (keyCode == plat::vk::Escape) QuitGame();
        if (keyCode == plat::vk::Enter || keyCode == plat::vk::Space) plat::ShowScreen(R_Menu());
    }

    void Form_Unload() override {
        picture_.reset();
        ClearStateSection("title");
    }

private:
    // Sets the text colour again because the surface keeps the colour last set on it; the header
    // would otherwise take on whatever was drawn before.
    void Page() {
        DrawBackground();
        SetForeColor(*BackBuffer, kTextColour);
        Line(0, kHeader);
    }

    void Picture() { BltFast(*BackBuffer, 256, ScreenTop + 168, *picture_, kPicture, DDBLTFAST_WAIT); }

    void FadeFrame() {
        plat::DoEvents();
        Page();
        // Page has just set kTextColour, so StepFade is handed that colour and not the letters'
        // colour of the previous frame.
        uint32_t fore = BackBuffer->foreColor;
        StepFade(state, fore);
        SetForeColor(*BackBuffer, fore);
        for (int row = 0; row < 7; ++row) Line(int16_t(48 + 16 * row), BlockRows()[row]);
        Picture();
        // Put back before the credits are drawn, so that the block letters alone fade.
        SetForeColor(*BackBuffer, kTextColour);
        Line(208, kBlank);
        DrawCredits();
        Line(384, kBlank);
        // StepFade may have set the flag earlier in this same frame, so the edition frame appears
        // at once. The font face is set after this frame's text, so it can show from the next
        // frame on.
        if (state.FadeInDone) {
            DrawEditionFrame();
            TextFont.face = kFormFace;
            SetFont(*BackBuffer, TextFont);
        }
        Flip();
    }

    void HoldFrame() {
        Page();
        Picture();
        DrawCredits();
        DrawEditionFrame();
        Line(384, kBlank);
        Flip();
    }

    // The rows are built on the first call and kept, as just their colour changes between frames.
    static const std::string* BlockRows() {
        static const std::string rows[7] = {BlockRow(0), BlockRow(1), BlockRow(2), BlockRow(3),
                                            BlockRow(4), BlockRow(5), BlockRow(6)};
        return rows;
    }

    std::unique_ptr<plat::Surface> picture_;
};

}  // namespace

plat::Screen& R_Title() {
    static TitleScreen screen;
    return screen;
}

const TitleState& TitleFadeState() { return state; }

uint8_t FadeStepFor(uint8_t gameSpeed) {
    const int d = int(gameSpeed) - 10;
    if (d >= 7) return 1;
    // Speed 12 gives 6, speed 9 gives 8 and speed 0 gives 80, the largest. No speed gives 0, which
    // would leave the fade standing still.
    return uint8_t(d >= 0 ? 8 - d : -8 * d);
}

bool FadeBandColour(int32_t v, uint32_t& colour) {
    // The clamp matters at the top of the upper three bands: 511 - 255 is 256, one more than a
    // colour component holds.
    auto c = [](int32_t x) { return uint32_t(std::clamp(x, 0, 255)); };
    if (v >= 0 && v <= 255) colour = plat::Rgb(c(v), 0, 0);
    else if (v >= 256 && v <= 511) colour = plat::Rgb(0, c(v - 255), 0);
    else if (v >= 512 && v <= 767) colour = plat::Rgb(0, c(int32_t(std::nearbyint((v - 511) / 1.57))), c(v - 511));
    else if (v >= 768 && v <= 1023) colour = plat::Rgb(c(v - 767), c(v - 767), 0);
    else return false;
    return true;
}

void StepFade(TitleState& s, uint32_t& fore) {
    const int32_t step = s.FadeStep;
    uint32_t band = 0;
    // The three phases are separate ifs and not an else chain, so a phase that ends hands over to
    // the next within the same frame.
    if (!s.FadeInDone) {
        if (FadeBandColour(s.FadeValue, band)) {
            fore = band;
            s.FadeValue += step;
        } else {
            // Past the bands the letters stay yellow while the value climbs on. With step 8 it
            // reaches 1024 after 128 frames and 2048 after 128 more.
            s.FadeValue = std::min(s.FadeValue + step, int32_t(2048));
            if (s.FadeValue >= 2048) s.FadeInDone = true;
            fore = plat::Rgb(255, 255, 0);
        }
    }
    if (s.FadeInDone && !s.FadeOutDone) {
        if (FadeBandColour(s.FadeValue, band)) {
            // Taken before the subtraction, because it describes the value whose colour this frame
            // uses. With step 8 the fall from 1023 arrives at 7, then goes to -1 and ends the
            // phase.
            const bool lowest = s.FadeValue <= 255;
            fore = band;
            s.FadeValue -= step;
            if (lowest && s.FadeValue <= 0) s.FadeOutDone = true;
        } else {
            // The fade-in leaves 2048, which lies in no band, so the fall starts from the top of
            // the yellow band. No colour is set here; the yellow from the block above stands.
            s.FadeValue = 1023;
        }
    }
    if (s.FadeOutDone) {
        if (s.FadeValue <= 0) s.FadeValue = 256;
        // The window reaches one step to either side of 128, so no step size can jump over it.
        // With step 8 the value falls from 256 to 136, and the next frame finishes.
        if (s.FadeValue >= 128 - step && s.FadeValue <= 128 + step) {
            s.FadeValue = 113;
            s.Finished = true;
            fore = kBackgroundGreen;
        } else {
            s.FadeValue = std::max(s.FadeValue - step, int32_t(0));
            fore = plat::Rgb(0, uint32_t(s.FadeValue), 0);
        }
    }
}
