#include "platform/sdl/gamepad.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/pads.h"
#include "platform/types.h"

namespace plat {
namespace {

constexpr off_t kMaxMappingFileBytes = 64 * 1024 * 1024;

struct ButtonMapping {
    SDL_GameControllerButton sdl;
    PadButton pad;
};

constexpr ButtonMapping kButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::Up},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::Down},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::Left},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::Right},
    {SDL_CONTROLLER_BUTTON_A, PadButton::A},
    {SDL_CONTROLLER_BUTTON_START, PadButton::Start},
    {SDL_CONTROLLER_BUTTON_BACK, PadButton::Back},
};

// SDL's own database is there from the start, and it has read
// SDL_GAMECONTROLLERCONFIG; the player's file comes on top, and then the
// variable once more, so that what is set for one run wins over the file.
void LoadMappings() {
    const std::string& file = PadMappingFile();
    struct stat st {};
    if (file.empty() || ::stat(file.c_str(), &st) != 0) return;
    // SDL sizes the file by seeking to its end: a folder gives it a size it
    // then tries to allocate, and a pipe could hold it up. Plain files only.
    if (!S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "%s: the controller mappings cannot be read: not a plain file\n", file.c_str());
        return;
    }
    // SDL reads the whole file into memory: the cap of the game's other
    // input files.
    if (st.st_size > kMaxMappingFileBytes) {
        std::fprintf(stderr, "%s: the controller mappings cannot be read: larger than 64 MiB\n", file.c_str());
        return;
    }
    // An empty file holds no mapping, which is no error (SDL calls it one).
    if (st.st_size > 0 && SDL_GameControllerAddMappingsFromFile(file.c_str()) < 0) {
        std::fprintf(stderr, "%s: the controller mappings cannot be read: %s\n", file.c_str(), SDL_GetError());
        return;
    }
    // Line by line as SDL reads the variable: lines without a platform
    // field count here, where a file's would be skipped.
    const char* env = SDL_getenv("SDL_GAMECONTROLLERCONFIG");
    std::string lines = env != nullptr ? env : "";
    for (size_t at = 0; at < lines.size();) {
        size_t end = lines.find('\n', at);
        if (end == std::string::npos) end = lines.size();
        std::string line = lines.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) SDL_GameControllerAddMapping(line.c_str());
        at = end + 1;
    }
}

}  // namespace

std::vector<ControllerInfo> ListControllers() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        throw Error(err::Generic, std::string("the game controllers cannot be opened: ") + SDL_GetError());
    LoadMappings();
    std::vector<ControllerInfo> out;
    int next = 1;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        ControllerInfo c;
        c.mapped = SDL_IsGameController(i) == SDL_TRUE;
        const char* name = c.mapped ? SDL_GameControllerNameForIndex(i) : SDL_JoystickNameForIndex(i);
        c.name = name != nullptr ? name : "";
        char guid[33] = {};
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(i), guid, sizeof guid);
        c.guid = guid;
        if (c.mapped && next <= kPadSlots) c.slot = next++;
        out.push_back(c);
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    return out;
}

namespace detail {

void Gamepads::Open() {
    if (started_) return;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "game controllers are not available: %s\n", SDL_GetError());
        return;
    }
    started_ = true;
    LoadMappings();
    OpenWaiting();
}

void Gamepads::Close() {
    if (!started_) return;
    for (const Slot& s : slots_)
        if (s.pad != nullptr) Remove(s.id);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started_ = false;
}

int Gamepads::SlotOf(SDL_JoystickID id) const {
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].pad != nullptr && slots_[i].id == id) return static_cast<int>(i) + 1;
    return 0;
}

// Every controller not yet open takes the lowest free slot, in the order
// SDL counts them, which is the order they came. One past the fourth waits
// for a slot to come free.
void Gamepads::OpenWaiting() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_IsGameController(i) != SDL_TRUE) continue;
        if (SlotOf(SDL_JoystickGetDeviceInstanceID(i)) != 0) continue;
        size_t free = 0;
        while (free < slots_.size() && slots_[free].pad != nullptr) ++free;
        if (free == slots_.size()) return;
        SDL_GameController* pad = SDL_GameControllerOpen(i);
        if (pad == nullptr) continue;  // gone again, or refused: it stays unused
        slots_[free] = {pad, SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))};
        Sync(static_cast<int>(free) + 1);
    }
}

// What the pad holds now, for a pad just opened (a button may be down as it
// is plugged in) or given a new mapping.
void Gamepads::Sync(int slot) {
    const Slot& s = slots_[static_cast<size_t>(slot - 1)];
    for (const ButtonMapping& b : kButtons) PressPadButton(slot, b.pad, SDL_GameControllerGetButton(s.pad, b.sdl) != 0);
    SetPadStick(slot, SDL_GameControllerGetAxis(s.pad, SDL_CONTROLLER_AXIS_LEFTX),
                SDL_GameControllerGetAxis(s.pad, SDL_CONTROLLER_AXIS_LEFTY));
}

void Gamepads::Remove(SDL_JoystickID id) {
    const int slot = SlotOf(id);
    if (slot == 0) return;
    Slot& s = slots_[static_cast<size_t>(slot - 1)];
    ReleasePad(slot);
    SDL_GameControllerClose(s.pad);
    s = Slot{};
}

bool Gamepads::Handle(const SDL_Event& e) {
    if (!started_) return false;
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: OpenWaiting(); return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            Remove(e.cdevice.which);
            OpenWaiting();
            return true;
        case SDL_CONTROLLERDEVICEREMAPPED:
            if (int slot = SlotOf(e.cdevice.which)) Sync(slot);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const int slot = SlotOf(e.cbutton.which);
            if (slot == 0) return true;
            for (const ButtonMapping& b : kButtons)
                if (b.sdl == e.cbutton.button) PressPadButton(slot, b.pad, e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const int slot = SlotOf(e.caxis.which);
            const bool stick = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY;
            // The event's own value: the pad's present state may be ahead of
            // the queue, and a short push would be lost.
            if (slot != 0 && stick) SetPadStickAxis(slot, e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY, e.caxis.value);
            return true;
        }
        default: return false;
    }
}

}  // namespace detail
}  // namespace plat
