// A whole round on the SDL back end with two real pads and the keyboard:
// players 1 and 2 on SDL's virtual controllers, players 3 and 4 on scripted
// keys, and pad 1 pulled out and plugged back in while its player walks.
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "app/media/display.h"
#include "app/settings/settings.h"
#include "app/start/options.h"
#include "app/start/startup.h"
#include "battle/battle_screen.h"
#include "battle/state.h"
#include "platform/keys.h"
#include "platform/random.h"
#include "sdl_pads.h"

namespace {

using Cell = std::pair<int, int>;

// Seed 11's arena: from every corner the first two cells of the way out
// below are open floor, and the third of player 1's way is a wall.
constexpr uint32_t kSeed = 11;
constexpr Cell kCorner[4] = {{1, 1}, {33, 1}, {1, 17}, {33, 17}};

class PadsRound : public padtest::VirtualPads {
protected:
    // The program's own start-up into the battle, in a window of the dummy
    // driver; `afterFlip(n)` runs after the n-th flip, outside SDL's event
    // pump, and the run ends after `frames` flips.
    int RunBattle(int frames, std::function<void(int)> afterFlip) {
        // The dummy driver's window never has the keyboard focus, and SDL
        // takes no pad presses without it: let this run have them.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        RunOptions o;
        o.display.fullscreen = false;
        o.display.fps = 1000;
        o.screen = "battle";
        SetRunOptions(o);
        plat::SetFixedSeed(kSeed);
        const std::string savedDir = ProgramDir();
        SetProgramDir(PYROKIT_GAME_DIR);
        static std::function<void(int)> each;
        static int flips, last;
        each = std::move(afterFlip);
        flips = 0;
        last = frames;
        SetAfterFlipHook([] {
            each(++flips);
            if (flips == last) plat::EndProgram(0);
        });
        const int status = plat::RunProgram([] { Main({}, R_Battle()); });
        SetAfterFlipHook(nullptr);
        each = nullptr;
        ReleaseDisplayObjects();
        ResetProgramState();
        SetRunOptions({});
        plat::SetFixedSeed(std::nullopt);
        SetProgramDir(savedDir);
        SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
        return status;
    }

    static Cell Where(int player) {
        const ManRecord& m = Battle().Man[static_cast<size_t>(player)];
        return {m.X, m.Y};
    }
    static void Key(bool down, uint8_t vk) { plat::QueueKeyEvent({down, vk}); }
};

TEST_F(PadsRound, TwoPadsAndTheKeyboardPlayOneRoundAndAPadComesAndGoes) {
    SDL_Joystick* one = Plug();
    SDL_Joystick* two = Plug();
    ASSERT_FALSE(HasFatalFailure());

    std::map<int, std::array<Cell, 5>> seen;  // after a flip: where players 1-4 are
    int bombsAt = 0;
    std::vector<BombRecord> bombs;  // the live ones, after the last flip
    std::array<ManRecord, 6> men{};
    std::array<bool, 5> heldAfterUnplug{};
    const int status = RunBattle(100, [&](int flip) {
        seen[flip] = {Cell{}, Where(1), Where(2), Where(3), Where(4)};
        switch (flip) {
            case 1:  // everyone walks out of the corner
                Button(one, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
                Button(two, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
                Key(true, plat::vk::Right);
                Key(true, plat::vk::Numpad4);
                break;
            case 20:  // out while it holds right, a step short of the wall
                Unplug(one);
                break;
            case 22:
                heldAfterUnplug = {false, plat::KeyHeld('F'), plat::KeyHeld('H'), plat::KeyHeld(plat::vk::Right),
                                   plat::KeyHeld(plat::vk::Numpad4)};
                break;
            case 50:
                one = Plug();  // the same pad back: slot 1 again
                break;
            case 52: Button(one, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true); break;
            case 80:  // everyone drops a bomb where they stand
                Button(one, SDL_CONTROLLER_BUTTON_A, true);
                Button(two, SDL_CONTROLLER_BUTTON_A, true);
                Key(true, plat::vk::Control);
                Key(true, plat::vk::Numpad0);
                break;
            case 90:
                Button(one, SDL_CONTROLLER_BUTTON_A, false);
                Button(two, SDL_CONTROLLER_BUTTON_A, false);
                Key(false, plat::vk::Control);
                Key(false, plat::vk::Numpad0);
                bombsAt = flip;
                break;
            case 99:
                for (const BombRecord& b : Battle().Bomb)
                    if (b.Owner != 0) bombs.push_back(b);
                men = Battle().Man;
                break;
            default: break;
        }
    });
    ASSERT_EQ(status, 0);
    ASSERT_EQ(bombsAt, 90);
    ASSERT_EQ(seen.size(), 100u);

    // Every player walked out of the corner, two from pads, two from keys.
    for (int p = 1; p <= 4; ++p) {
        EXPECT_EQ(seen[1][p], kCorner[p - 1]) << "player " << p;
        EXPECT_NE(seen[19][p], kCorner[p - 1]) << "player " << p << " did not move";
    }
    // Pad 1 pulled out lets go of its key: player 1 stands where it was,
    // while player 2's pad, still in, walks on.
    EXPECT_EQ(heldAfterUnplug, (std::array<bool, 5>{false, false, true, true, true}));
    EXPECT_EQ(seen[21][1], Cell(2, 1));
    EXPECT_EQ(seen[49][1], Cell(2, 1)) << "player 1 walked on without its pad";
    EXPECT_EQ(seen[49][2], Cell(31, 1));
    // Back in, the pad drives player 1 again, up to the wall.
    EXPECT_EQ(seen[79][1], Cell(3, 1));

    // Everyone dropped a bomb where they stood, each its own.
    std::array<int, 5> owned{};
    for (const BombRecord& b : bombs) {
        ASSERT_GE(b.Owner, 1);
        ASSERT_LE(b.Owner, 4);
        ++owned[b.Owner];
        EXPECT_EQ(Cell(b.X, b.Y), seen[79][b.Owner]) << "player " << int{b.Owner};
    }
    for (int p = 1; p <= 4; ++p) {
        EXPECT_EQ(owned[p], 1) << "player " << p;
        EXPECT_EQ(men[static_cast<size_t>(p)].Bombs, 4) << "player " << p;
        EXPECT_FALSE(men[static_cast<size_t>(p)].Dead) << "player " << p;
    }
}

}  // namespace
