// SDL's virtual joysticks as real pads for the tests on the SDL back end,
// under the dummy video and audio drivers: plugging, unplugging, buttons,
// the stick, and the keys they hold.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/controllers.h"
#include "app_support.h"
#include "platform/display.h"
#include "platform/pads.h"
#include "platform/window.h"

namespace padtest {

// Sets an environment variable for the life of the object.
class EnvVar {
public:
    EnvVar(const char* name, const std::string& value) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvVar() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

class VirtualPads : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ResetWindowSystem();
        SetUpControllers();  // with the empty configuration folder above
        // The test's own hold on the joysticks, so pads can be plugged in
        // before the display opens and outlive it.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    }
    void TearDown() override {
        while (!pads_.empty()) Unplug(pads_.back());
        plat::CloseDisplay();
        plat::ResetWindowSystem();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    void OpenSdlDisplay() {
        plat::DisplayOptions o;
        o.fullscreen = false;
        o.fps = 1000;
        plat::OpenDisplay(o);
        ASSERT_FALSE(plat::DisplayIsHeadless());
    }

    // A pad laid out as SDL's own controller: button and axis numbers are
    // SDL's controller buttons and axes.
    SDL_Joystick* Plug() {
        int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
        return Keep(index);
    }
    SDL_Joystick* Keep(int index) {
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* j = SDL_JoystickOpen(index);
        EXPECT_NE(j, nullptr) << SDL_GetError();
        pads_.push_back(j);
        return j;
    }
    void Unplug(SDL_Joystick* j) {
        const SDL_JoystickID id = SDL_JoystickInstanceID(j);
        SDL_JoystickClose(j);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        std::erase(pads_, j);
    }
    static void Button(SDL_Joystick* j, SDL_GameControllerButton b, bool down) {
        ASSERT_EQ(SDL_JoystickSetVirtualButton(j, b, down ? 1 : 0), 0) << SDL_GetError();
    }
    static void Stick(SDL_Joystick* j, int x, int y) {
        ASSERT_EQ(SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(x)), 0);
        ASSERT_EQ(SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(y)), 0);
    }
    static std::vector<uint8_t> Held(std::initializer_list<uint8_t> keys) {
        std::vector<uint8_t> out;
        for (uint8_t k : keys)
            if (plat::KeyHeld(k)) out.push_back(k);
        return out;
    }

    apptest::TempDir config_;
    EnvVar xdg_{"XDG_CONFIG_HOME", config_.path()};
    EnvVar video_{"SDL_VIDEODRIVER", "dummy"};
    EnvVar audio_{"SDL_AUDIODRIVER", "dummy"};
    std::vector<SDL_Joystick*> pads_;
};

}  // namespace padtest
