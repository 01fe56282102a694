#include "screens/ready.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/media/display.h"
#include "app/media/fonttext.h"
#include "app/settings/key_bindings.h"
#include "app/settings/own_settings.h"
#include "app/settings/round_rules.h"
#include "app/settings/settings.h"
#include "app/start/startup.h"
#include "battle/battle_screen.h"
#include "battle/frame.h"
#include "com/com_player.h"
#include "platform/keys.h"
#include "platform/types.h"
#include "platform/utf8.h"
#include "screens/screen_parts.h"

namespace {

// The legend's rows, in the order of a player's keys (up, down, left,
// right, bomb): cap and label offsets within a player's column, and each
// column's label for its default key. The bomb labels are four wide: SPACE
// is four blanks, "  0 " the keypad's zero.
struct KeyRow {
    bool wide;
    int16_t capX, capY, labelX, labelY;
    const char* labels[4];
};
const KeyRow kKeyRows[kBoundKeyCount] = {
    {false, 53, 125, 56, 128, {"E", "U", "↑", "8"}},
    {false, 53, 149, 56, 152, {"X", "N", "↓", "2"}},
    {false, 29, 137, 32, 140, {"S", "H", "←", "4"}},
    {false, 77, 137, 80, 140, {"F", "K", "→", "6"}},
    {true, 29, 173, 32, 176, {" TAB", "    ", "CTRL", "  0 "}},
};
constexpr int16_t kSmallCapSize = 22, kWideLabelWidth = 64, kGlyph = 16;

// The names stand over the columns, not quite evenly.
const int16_t kNameX[4] = {16, 176, 344, 504};

// The remap's prompt under a player's caps, and the words for a key it
// will not take.
const char* const kPromptWords[kBoundKeyCount] = {"UP KEY", "DOWN KEY", "LEFT KEY", "RIGHT KEY", "BOMB KEY"};
constexpr const char* kKeyInUse = "IN USE";
constexpr const char* kKeyReserved = "MENU KEY";
constexpr int16_t kPromptY = 212, kRefusalY = 236;
// The glowing entry's slot: the key the remap asks for glows.
constexpr int32_t kGlowSlot = 19;

// The next player whose keys the remap asks for after `player` (-1: the
// first), 4 when none is left. A computer player has no keys: its column is
// skipped.
int NextRemapPlayer(int player) {
    do ++player;
    while (player < 4 && com::CurrentSeats()[size_t(player)] != 0);
    return player;
}

// A computer player's column: one wide cap where the cross stands, with its
// strength on it ("COM2").
constexpr int16_t kComCapX = 29, kComCapY = 137, kComLabelX = 32, kComLabelY = 140;

// F1 to F4 take player 1 to 4 round KEYS, COM 1, COM 2, COM 3, COM 4. The choice
// is kept in pyrokit.ini; a slot --com gave for this run stays unsaved.
void CycleSeat(int p) {
    Seats seats = com::CurrentSeats();
    const auto next = static_cast<uint8_t>((seats[size_t(p)] + 1) % (kComLevels + 1));
    seats[size_t(p)] = next;
    com::SetSeats(seats);
    ChangeOwnSettings([&](OwnSettings& o) { o.players[size_t(p)] = next; }, ChosenBy::HostsKeys);
}

// F6 turns open corners on and off, F7 steps sudden death from off through
// 1 to 10 minutes and back. They are kept in pyrokit.ini; a rule --rules
// gave for this run stays unsaved unless its key changes it.
void ToggleOpenCorners() {
    RoundRules rules = ProgramRules();
    rules.openCorners = !rules.openCorners;
    SetProgramRules(rules);
    ChangeOwnSettings([&](OwnSettings& o) { o.rules.openCorners = rules.openCorners; }, ChosenBy::HostsKeys);
}

void StepSuddenDeath() {
    RoundRules rules = ProgramRules();
    rules.suddenDeath = static_cast<uint8_t>((rules.suddenDeath + 1) % (kSuddenDeathMinutesMax + 1));
    SetProgramRules(rules);
    ChangeOwnSettings([&](OwnSettings& o) { o.rules.suddenDeath = rules.suddenDeath; }, ChosenBy::HostsKeys);
}

// The legend of the screen's own keys, right of the menu's two: a cap with
// its key and what it does, one row each, the rules' rows with their
// choice.
constexpr int16_t kKeyLegendX = 324, kKeyLegendWordsX = 424, kKeyLegendY = 282, kKeyLegendRow = 25;

std::vector<std::pair<std::string, std::string>> KeyLegend() {
    const RoundRules rules = ProgramRules();
    return {
        {"F1-4", "KEYS OR COM"},
        {"F5", "SET KEYS"},
        {"F6", std::string("CORNERS ") + (rules.openCorners ? "ON" : "OFF")},
        {"F7",
         rules.suddenDeath == 0 ? std::string("SUDDEN OFF") : "SUDDEN " + std::to_string(rules.suddenDeath) + " MIN"},
    };
}

void DrawKeyLegend(const plat::Surface& sprites) {
    int16_t y = int16_t(ScreenTop + kKeyLegendY);
    for (const auto& [key, words] : KeyLegend()) {
        BltFast(*BackBuffer, kKeyLegendX, y, sprites, kWideCap, DDBLTFAST_WAIT);
        const auto glyphs = int16_t(plat::DecodeUtf8(key).size());
        DrawFontText(key, int16_t(kKeyLegendX + (kWideLabelWidth + 6 - kGlyph * glyphs) / 2), int16_t(y + 3), 15,
                     kWhite);
        DrawFontText(words, kKeyLegendWordsX, int16_t(y + 4), 15, kWhite);
        y = int16_t(y + kKeyLegendRow);
    }
}

class ReadyScreen final : public plat::Screen {
public:
    const char* Name() const override { return "R_Ready"; }

    // No colour key: the caps are copied whole, background and all.
    void Form_Load() override { sprites_ = LoadBitmapSurface(ProgramFile("spr_R.bmp")); }

    void Form_Activate() override {
        glow_ = 0;
        remap_ = Remap{};
        for (;;) Frame();
    }

    void Form_KeyDown(int16_t keyCode, int16_t) override;

    void Form_QueryUnload() override { SaveAndQuit(); }
    void Form_Unload() override {
        if (remap_.on) EndRemap();
        sprites_.reset();
    }

    void StartBattle() { plat::ShowScreen(R_Battle()); }
    // Back to the menu, the screen between rounds.
    void BackToMenu() { ShowMenu(); }
    void CyclePlayer1() { CycleSeat(0); }
    void CyclePlayer2() { CycleSeat(1); }
    void CyclePlayer3() { CycleSeat(2); }
    void CyclePlayer4() { CycleSeat(3); }
    void ToggleCorners() { ToggleOpenCorners(); }
    void StepSudden() { StepSuddenDeath(); }

    // F5: player by player, key by key, each key is asked for in the
    // player's column. The keys come as they are pressed, untranslated.
    void StartRemap() {
        const int first = NextRemapPlayer(-1);
        if (first >= 4) return;
        remap_ = Remap{true, first, 0, Own().keys, nullptr, plat::vk::F5};
        TakeKeysAsPressed(true);
    }

private:
    struct Remap {
        bool on = false;
        int player = 0;
        int key = 0;
        KeyBindings draft{};
        const char* refusal = nullptr;
        // A key taken and not yet let go: its auto-repeat is no answer.
        uint8_t held = 0;
    };

    void RemapKey(uint8_t vk) {
        if (vk == remap_.held) return;
        remap_.held = vk;
        uint8_t& slot = BoundKey(remap_.draft[size_t(remap_.player)], remap_.key);
        if (vk == plat::vk::Escape) {
            EndRemap();
            return;
        }
        if (vk != plat::vk::Backspace && vk != slot) {
            if (ReservedKey(vk)) {
                remap_.refusal = kKeyReserved;
                return;
            }
            if (InUse(vk)) {
                remap_.refusal = kKeyInUse;
                return;
            }
            // One of this player's keys still to come: it takes this key's
            // old one, so no key is ever bound twice.
            PlayerKeys& mine = remap_.draft[size_t(remap_.player)];
            for (int k = remap_.key + 1; k < kBoundKeyCount; ++k)
                if (BoundKey(mine, k) == vk) BoundKey(mine, k) = slot;
            slot = vk;
        }
        remap_.refusal = nullptr;
        if (++remap_.key < kBoundKeyCount) return;
        remap_.key = 0;
        remap_.player = NextRemapPlayer(remap_.player);
        if (remap_.player < 4) return;
        const KeyBindings chosen = remap_.draft;
        if (chosen != Own().keys) ChangeOwnSettings([&](OwnSettings& s) { s.keys = chosen; });
        EndRemap();
    }

    // Whether another player has `vk`, or this player for a key already
    // asked.
    bool InUse(uint8_t vk) const {
        for (int p = 0; p < 4; ++p)
            for (int k = 0; k < (p == remap_.player ? remap_.key : kBoundKeyCount); ++k)
                if (BoundKey(remap_.draft[size_t(p)], k) == vk) return true;
        return false;
    }

    void EndRemap() {
        remap_.on = false;
        TakeKeysAsPressed(false);
    }

    // A cap's label: the legend's own for a player's default key, else the
    // key's short label, centred on a wide cap, and on a small cap at full
    // size when it is one glyph, else in the small glyphs.
    void DrawCapLabel(const KeyRow& row, int p, int which, uint8_t vk, int32_t slot, uint32_t colour) {
        const int16_t dx = int16_t(160 * p);
        if (vk == BoundKey(kDefaultKeyBindings[size_t(p)], which)) {
            DrawFontText(row.labels[p], int16_t(row.labelX + dx), int16_t(ScreenTop + row.labelY), slot, colour);
            return;
        }
        const std::string label = plat::KeyLabel(vk, !row.wide);
        const auto glyphs = int16_t(plat::DecodeUtf8(label).size());
        if (row.wide) {
            DrawFontText(label, int16_t(row.labelX + dx + (kWideLabelWidth - kGlyph * glyphs) / 2),
                         int16_t(ScreenTop + row.labelY), slot, colour);
        } else if (glyphs == 1) {
            DrawFontText(label, int16_t(row.labelX + dx), int16_t(ScreenTop + row.labelY), slot, colour);
        } else {
            const int16_t width = int16_t(kSmallGlyphAdvance * glyphs - 1);
            DrawSmallFontText(label, int16_t(row.capX + dx + (kSmallCapSize - width) / 2),
                              int16_t(ScreenTop + row.capY + (kSmallCapSize - kSmallGlyphHeight) / 2), slot, colour);
        }
    }

    void Frame() {
        // A key let go by the last frame may answer again.
        if (remap_.held != 0 && !plat::KeyHeld(remap_.held)) remap_.held = 0;
        plat::DoEvents();
        TextFont.face = kFormFace;
        DrawBackground();
        StepGlow(glow_);
        DrawLogo();
        const KeyBindings& keys = remap_.on ? remap_.draft : Own().keys;
        const Seats& seats = com::CurrentSeats();
        for (int r = 0; r < kBoundKeyCount; ++r) {
            const KeyRow& row = kKeyRows[r];
            for (int p = 0; p < 4; ++p) {
                if (seats[size_t(p)] != 0) continue;
                BltFast(*BackBuffer, row.capX + 160 * p, ScreenTop + row.capY, *sprites_,
                        row.wide ? kWideCap : kSmallCap, DDBLTFAST_WAIT);
                const bool asked = remap_.on && remap_.player == p && remap_.key == r;
                DrawCapLabel(row, p, r, BoundKey(keys[size_t(p)], r), asked ? kGlowSlot : 15, asked ? 0 : kWhite);
            }
        }
        for (int p = 0; p < 4; ++p) {
            if (seats[size_t(p)] == 0) continue;
            BltFast(*BackBuffer, kComCapX + 160 * p, ScreenTop + kComCapY, *sprites_, kWideCap, DDBLTFAST_WAIT);
            DrawFontText("COM" + std::to_string(seats[size_t(p)]), int16_t(kComLabelX + 160 * p),
                         int16_t(ScreenTop + kComLabelY), 15, kWhite);
        }
        DrawLegend(*sprites_, DDBLTFAST_WAIT);
        DrawKeyLegend(*sprites_);
        DrawRoundHeader();
        for (int p = 0; p < 4; ++p) {
            const PlayerLabel& n = kPlayerLabels[p];
            DrawFontText(n.name, kNameX[p], int16_t(ScreenTop + 80), n.slot, n.colour);
        }
        if (remap_.on) {
            const PlayerLabel& n = kPlayerLabels[remap_.player];
            const int16_t x = kNameX[remap_.player];
            DrawFontText(kPromptWords[remap_.key], x, int16_t(ScreenTop + kPromptY), n.slot, n.colour);
            if (remap_.refusal != nullptr)
                DrawFontText(remap_.refusal, x, int16_t(ScreenTop + kRefusalY), n.slot, n.colour);
        }
        plat::DoEvents();
        Flip();
    }

    std::unique_ptr<plat::Surface> sprites_;
    int16_t glow_ = 0;
    Remap remap_;
};

// The ready screen's keys (docs/controllers.md has the same table). F1 to
// F4 join them with the computer players: each cycles its player between
// the keys and the computer's levels; F6 and F7 choose the rules. During a remap only the remap's keys
// count: any key answers its prompt, Esc cancels the remap, Backspace keeps
// the key asked for.
struct ReadyKey {
    uint8_t vk;
    void (ReadyScreen::*act)();
};
constexpr ReadyKey kReadyKeys[] = {
    {plat::vk::Enter, &ReadyScreen::StartBattle},   {plat::vk::Escape, &ReadyScreen::BackToMenu},
    {plat::vk::F5, &ReadyScreen::StartRemap},       {plat::vk::F1, &ReadyScreen::CyclePlayer1},
    {plat::vk::F1 + 1, &ReadyScreen::CyclePlayer2}, {plat::vk::F1 + 2, &ReadyScreen::CyclePlayer3},
    {plat::vk::F1 + 3, &ReadyScreen::CyclePlayer4}, {plat::vk::F1 + 5, &ReadyScreen::ToggleCorners},
    {plat::vk::F1 + 6, &ReadyScreen::StepSudden},
};

void ReadyScreen::Form_KeyDown(int16_t keyCode, int16_t) {
    if (remap_.on) {
        // The remap binds the keyboard's keys: a pad's buttons stay its
        // player's keys and answer nothing here.
        if (plat::KeyDownSource() == 0) RemapKey(static_cast<uint8_t>(keyCode));
        return;
    }
    for (const ReadyKey& k : kReadyKeys)
        if (k.vk == keyCode) (this->*k.act)();
}

}  // namespace

plat::Screen& R_Ready() {
    static ReadyScreen screen;
    return screen;
}
