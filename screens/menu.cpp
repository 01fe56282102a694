/*
 * Shows the settings menu and turns F1 to F7 into changes of the shared settings. Loading the form
 * fetches the sprites. Activating it works out the item and wall choices from the stored rates,
 * then draws frames in an endless loop, so the screen is left only through a call made from inside
 * that loop. Some options are changed in the settings at once, but the two rates stay in MenuState
 * until Enter writes them back and shows the ready screen. The sprite surface and cap rectangle
 * belong to the namespace, not the class, so the accessors at the end can lend them out.
 */
#include "screens/menu.h"

#include <memory>

#include "app/media/display.h"
#include "app/media/fonttext.h"
#include "app/record/state_dump.h"
#include "app/settings/settings.h"
#include "app/start/startup.h"
#include "battle/battle_screen.h"
#include "battle/frame.h"
#include "platform/keys.h"
#include "platform/types.h"
#include "screens/ready.h"
#include "screens/screen_parts.h"
#include "screens/winner.h"

namespace {

constexpr uint32_t kGreen = plat::Rgb(0, 255, 0);
constexpr uint32_t kYellow = plat::Rgb(255, 255, 0);

const char* const kItemLabels[5] = {"OFF", "LITTLE", "NORMAL", "MANY", "ALWAYS"};
const char* const kWallLabels[5] = {"OFF", "LITTLE", "NORMAL", "MANY", "FULL"};
const char* const kStrengthLabels[5] = {"HARD", "NORMAL", "EASY", "KID", "BABY"};
const char* const kHardWallLabels[9] = {"OFF",    "NORMAL", "HALF",   "QUATE", "RAND30",
                                        "RAND99", "HASH30", "HASH50", "HASH70"};
const char* const kKickLabels[3] = {"OFF", "ITEM", "EVER"};

// The hidden labels that lend their faces to the shared text font: Opt1
// has the form's, the round label this one.
const plat::FontSpec kRoundLabelFont{"Terminal", 16.0, true, 255};

std::unique_ptr<plat::Surface> sprites;
plat::Rect capRect;

// A label from a table, or nothing for an index the menu never makes
// (only a test or a future caller could), rather than reading past it.
template <size_t N>
const char* Label(const char* const (&table)[N], unsigned index) {
    // N is the table's own length, so the check follows a table that grows. A negative index turns
    // into a huge unsigned one and gives the empty text too.
    return index < N ? table[index] : "";
}

// Fills with blanks so that the values of a page line up: "ITEM-NO HASSEI-RITU" has 19 characters
// and gets 6 blanks for width 25. A heading longer than the width is left uncut.
std::string Padded(const char* heading, size_t width) {
    std::string s = heading;
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

void WriteMenuState(JsonWriter& w) {
    const MenuState& m = Menu();
    w.BeginObject();
    w.Key("MenuPage").Int(m.MenuPage);
    w.Key("ItemChoice").Int(m.ItemChoice);
    w.Key("WallChoice").Int(m.WallChoice);
    w.Key("GlowCounter").Int(m.GlowCounter);
    w.EndObject();
}

// Cap k belongs to option row k, with F7 at 124 + 24 * 6 = 268, beside the "NEXT PAGE..." line at
// 272.
void DrawFunctionKeys() {
    capRect = kWideCap;
    for (int k = 0; k < 7; ++k) {
        BltFast(*BackBuffer, 4, ScreenTop + 124 + 24 * k, *sprites, capRect, DDBLTFAST_SRCCOLORKEY_WAIT);
        DrawFontText("F" + std::to_string(k + 1), 21, int16_t(ScreenTop + 127 + 24 * k), 15, kWhite);
    }
}

void DrawNames() {
    for (int i = 0; i < 4; ++i) {
        const PlayerLabel& n = kPlayerLabels[i];
        DrawFontText(n.name, 64, int16_t(ScreenTop + 40 + 16 * i), n.slot, n.colour);
    }
}

void DrawOptionRows(int16_t page) {
    // OptionRowText takes any page but 0 for page 1, so without this check a stray page number
    // would show page 1's rows.
    if (page != 0 && page != 1) return;
    for (int k = 0; k < 6; ++k) {
        const bool green = OptionRowGreen(page, k);
        DrawFontText(OptionRowText(page, k), 88, int16_t(ScreenTop + 128 + 24 * k), green ? 16 : 23,
                     green ? kGreen : kYellow);
    }
}

void MenuFrame() {
    MenuState& m = Menu();
    plat::DoEvents();
    DrawBackground();
    TextFont.face = kFormFace;
    SetFont(*BackBuffer, TextFont);
    // This replaces the whole shared font, not just its face, so the round label's size and weight
    // are what the rest of the frame finds in TextFont.
    TextFont = kRoundLabelFont;
    SetFont(*BackBuffer, TextFont);
    SetForeColor(*BackBuffer, kWhite);
    StepGlow(m.GlowCounter);
    DrawLogo();
    // The rectangle is emptied for the tally's copy. DrawFunctionKeys then sets it to the wide cap
    // itself, so it doesn't depend on what is left here.
    capRect = plat::Rect{};
    bltWinner(sprites.get(), capRect);
    DrawFunctionKeys();
    DrawLegend(*sprites, DDBLTFAST_SRCCOLORKEY_WAIT);
    DrawRoundHeader();
    DrawNames();
    DrawOptionRows(m.MenuPage);
    DrawFontText("NEXT PAGE...", 88, int16_t(ScreenTop + 272), 16, kGreen);
    plat::DoEvents();
    Flip();
}

class MenuScreen final : public plat::Screen {
public:
    const char* Name() const override { return "R_Menu"; }

    void Form_Load() override {
        sprites = LoadBitmapSurface(ProgramFile("spr_R.bmp"));
        SetColorKey(*sprites, 0, 0);
        // The state dump calls WriteMenuState through this entry, which ResetMenuState takes out
        // again.
        SetStateSection("menu", WriteMenuState);
    }

    void Form_Activate() override {
        MenuState& m = Menu();
        // Finds the table index of each stored rate: 67 gives choice 3, shown as "MANY". A rate
        // that isn't in the table leaves the earlier choice standing.
        for (uint8_t i = 0; i < 5; ++i) {
            if (kRateValues[i] == ItemRate) m.ItemChoice = i;
            if (kRateValues[i] == WallRate) m.WallChoice = i;
        }
        m.GlowCounter = 0;
        for (;;) MenuFrame();
    }

    void Form_KeyDown(int16_t keyCode, int16_t) override {
        MenuState& m = Menu();
        const int16_t page = m.MenuPage;
        switch (keyCode) {
            case plat::vk::Escape: SaveAndQuit();
            case plat::vk::F1:
                // The speed counts down and wraps before 0 can stay: 2, 1, 20, 19.
                if (page == 0 && --GameSpeed == 0) GameSpeed = 20;
                break;
            case plat::vk::F2:
                if (page == 0) SoundOn = SoundOn == False ? True : False;
                // The same key serves a different option on each page, matching the row beside its
                // cap. Choice 4 steps to 5 and wraps to 0 at once, so the index stays within the
                // five labels.
                if (page == 1 && ++m.ItemChoice >= 5) m.ItemChoice = 0;
                break;
            case plat::vk::F3:
                if (page == 1 && ++m.WallChoice >= 5) m.WallChoice = 0;
                break;
            case plat::vk::F4:
                if (page == 1 && ++StartStrength >= 5) StartStrength = 0;
                break;
            case plat::vk::F5:
                if (page == 1 && ++HardWallPattern >= 9) HardWallPattern = 0;
                break;
            case plat::vk::F6:
                if (page == 0 && ++KickMode >= 3) KickMode = 0;
                break;
            case plat::vk::F7:
                if (++m.MenuPage >= 2) m.MenuPage = 0;
                break;
            case plat::vk::Enter:
                // Only here do the choices become rates, and before the next screen is shown. An
                // index outside the table falls back to the first rate, 0.
                ItemRate = kRateValues[m.ItemChoice < 5 ? m.ItemChoice : 0];
                WallRate = kRateValues[m.WallChoice < 5 ? m.WallChoice : 0];
                plat::ShowScreen(R_Ready());
                break;
            default: break;
        }
    }

    void Form_QueryUnload() override { SaveAndQuit(); }
    void Form_Unload() override { sprites.reset(); }
};

}  // namespace

// The screen is built at the first call. Registering it below as the round-end screen passes only
// the function's address and builds nothing.
plat::Screen& R_Menu() {
    static MenuScreen screen;
    return screen;
}

namespace {
// Every round leaves for the menu.
const bool kMenuAfterRounds = (SetRoundEndScreen(&R_Menu), true);
}  // namespace

MenuState& Menu() {
    static MenuState state;
    return state;
}

void ResetMenuState() {
    // Assigns into the one static object, so references from Menu() stay valid. The sprites and
    // the cap rectangle are left alone.
    Menu() = MenuState{};
    ClearStateSection("menu");
}

// Row k is the one F(k+1) changes, so a new option needs its text here and its case in
// Form_KeyDown under the same number.
std::string OptionRowText(int16_t page, int k) {
    if (page == 0) {
        switch (k) {
            case 0: return Padded("GAME SPEED", 20) + std::to_string(GameSpeed) + (GameSpeed == 10 ? " -DEFALT-" : "");
            case 1: return SoundOn == True ? "SOUND               ON" : "SOUND               OFF";
            case 5: return Padded("FUNCTION KICK", 25) + Label(kKickLabels, KickMode);
            default: return "-RESERVE-";
        }
    }
    const MenuState& m = Menu();
    switch (k) {
        case 1: return Padded("ITEM-NO HASSEI-RITU", 25) + Label(kItemLabels, m.ItemChoice);
        case 2: return Padded("KABE-NO HASSEI-RITU", 25) + Label(kWallLabels, m.WallChoice);
        case 3: return Padded("NINGEN-NO TUYOSA", 25) + Label(kStrengthLabels, StartStrength);
        case 4: return Padded("KOWARENAI-KABE", 25) + Label(kHardWallLabels, HardWallPattern);
        default: return "-RESERVE-";
    }
}

bool OptionRowGreen(int16_t page, int k) {
    // Page 0's F6 row is green too, breaking the alternation.
    if (page == 0 && k == 5) return true;
    // Even rows are green, odd ones yellow: F1, F3 and F5 against F2, F4 and F6.
    return k % 2 == 0;
}

// Null before the form is loaded and again after it is unloaded, so callers must not keep the
// pointer past that.
plat::Surface* MenuSprites() { return sprites.get(); }
plat::Rect& CapRect() { return capRect; }
