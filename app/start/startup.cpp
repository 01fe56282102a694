#include "app/start/startup.h"

#include <unistd.h>

#include <cstdio>
#include <new>
#include <optional>
#include <stdexcept>

#include "app/media/display.h"
#include "app/record/demo.h"
#include "app/settings/key_bindings.h"
#include "app/settings/own_settings.h"
#include "app/settings/round_rules.h"
#include "app/start/config.h"
#include "app/start/icon.h"
#ifdef PYROKIT_NET
#include "app/net/netplay.h"
#endif
#include "app/media/palette.h"
#include "app/media/portio.h"
#include "app/media/sound.h"
#include "app/record/trace.h"
#include "app/settings/settings.h"
#include "app/start/options.h"
#include "platform/display.h"
#include "platform/privileges.h"
#include "platform/signals.h"
#include "platform/speaker.h"
#include "platform/types.h"
#include "platform/utf8.h"
#include "platform/window.h"

MainWindow Title;

namespace {

// A message box with the critical-error icon; the platform also puts its
// text on standard error, and only there when no window can be shown
// (headless, or no desktop to show it on).
void ShowCritical(const std::string& caption, const std::string& text) {
    const plat::DisplayOptions& d = CurrentRunOptions().display;
    if (!d.headless && !plat::DisplayIsOpen()) {
        // Failures before the display is set up still deserve a box.
        try {
            plat::OpenDisplay(d);
        } catch (const std::exception&) {
        }
    }
    plat::MessageBoxCritical(caption, text);
}

[[noreturn]] void StartupFailed(int32_t number, const std::string& detail) {
    if (dd) {
        try {
            RestoreDisplayMode();
        } catch (const std::exception&) {
        }
    }
    Title.visible = false;
    ReportError(number, detail);
    plat::EndProgram(1);
}

// StartIO answers 10 when it had to clear away a left-over and asks to be
// called again; anything else it says is final here (our kernel either
// grants the ports or does not, and asking again changes nothing), so a
// third call is already one more than a working system needs.
constexpr int kStartIOAttempts = 3;

bool& dropPrivileges() {
    static bool drop = false;
    return drop;
}

// Whatever the port start answered: the ports the kernel granted stay
// ours, and nothing loaded from here on (the sound card's libraries, the
// display's) runs with a capability.
void GiveUpPrivileges() {
    if (dropPrivileges() && !plat::DropCapabilities())
        std::fprintf(stderr, "pyrokit: the capabilities could not be dropped\n");
}

std::optional<uint8_t>& portStatus() {
    static std::optional<uint8_t> status;
    return status;
}

void StartPortAccess() {
    // The process asked for the ports first thing (main); a test that runs
    // start-up in its own process asks here.
    const uint8_t status = portStatus() ? *portStatus() : StartPortsAndGiveUpPrivileges(true);
    const RunOptions& run = CurrentRunOptions();
    plat::SetSpeakerVolume(run.volume.value_or(Own().volume));
    plat::SetSpeakerAudioBuffer(run.audioBuffer.value_or(Own().audioBuffer));
    plat::SetSpeakerFilter(run.speakerFilter);
    const std::string note = ChooseSpeakerSink(run.speaker, status == 0, run.display.headless);
    if (!note.empty()) std::fprintf(stderr, "pyrokit: %s\n", note.c_str());
}

}  // namespace

void DropPrivilegesAfterPortStart(bool drop) { dropPrivileges() = drop; }

uint8_t StartPortsAndGiveUpPrivileges(bool ports) {
    uint8_t status = 1;
    if (ports && GetPlatformId() == 2) {
        const std::string driver = ProgramDir() + "\\giveio.sys";
        for (int i = 0; i < kStartIOAttempts && status != 0; ++i) status = StartIO(driver, GetPlatformId());
    }
    GiveUpPrivileges();
    if (!portStatus()) portStatus() = status;
    return status;
}

void ReportError(int32_t number, const std::string& detail) {
    std::string text = "エラーが発生しました。\nエラー番号: " + std::to_string(number) +
                       "\n↑の意味: " + DirectDrawErrorText(number) + "\n" + detail + "\n終了します。";
    ShowCritical(Title.caption, text);
}

void TakeOverDisplay(bool shortScreen) {
    SetCooperativeLevel(DDSCL_FULLSCREEN_EXCLUSIVE);

    if (shortScreen) {
        ScreenTop = 0;
        SetDisplayMode(640, 400, 8, 0, 0);
    } else {
        ScreenTop = 40;
        SetDisplayMode(640, 480, 8, 0, 0);
    }

    CreateFlipChain();
    GetBackBuffer();
    SetupPalette();

    FontSurface = LoadBitmapSurface(ProgramFile("FONT.bmp"));
    AttachPalette(*FontSurface, Palette);

    TextFont = Title.font;
    TextFont.size = 12;
    SetFont(*BackBuffer, TextFont);
    SetForeColor(*BackBuffer, 45749);
    SetColorKey(*FontSurface, 0, 0);
    SetFontTransparency(*BackBuffer, true);
    SetFillColor(*BackBuffer, 31488);
    SetDrawWidth(*BackBuffer, 1);
}

void Main(const std::vector<std::string>& args, plat::Screen& first) {
    const RunOptions& run = CurrentRunOptions();
    try {
        const ConfigPaths paths = ConfigPathsForRun();
        ConfigRead cfg = ReadConfigFile(paths.read);
        if (!cfg.versionOk) {
            // Which copy it was: a broken one of the player's looks like the shipped one.
            ShowCritical(Title.caption, std::string(kConfigVersionMessage) + "\n" + plat::EscapeControls(paths.read));
            plat::EndProgram(1);
        }
        // What a save killed half-way left behind.
        if (!paths.save.empty()) {
            RemoveLeftoverTempFiles(paths.save);
            const size_t slash = paths.save.find_last_of('/');
            RemoveLeftoverTempFiles(paths.save.substr(0, slash + 1) + kOwnSettingsFileName);
        }
        GameSpeed = cfg.gameSpeed;
        SoundOn = cfg.soundOn;
        LoadOwnSettings();
        StartKeyBindings();

        plat::DisplayOptions display = run.display;
        display.integerScale = display.integerScale || Own().integerScale;
        plat::OpenDisplay(display);
        CreateDisplayObject();

        Title = MainWindow{};
        Title.loaded = true;
        plat::SetCloseRequestHook([] { QuitGame(); });

        if (GetPlatformId() == 2) StartPortAccess();
        else if (!portStatus()) GiveUpPrivileges();

        // The round options first: a network session's host sends them with
        // the display height, and a joining machine takes the host's.
        SetStartRoundOptions();
        SetProgramRules(run.rules.value_or(Own().rules));
        bool shortScreen = DemoShortScreen(ShortScreenRequested(args));
#ifdef PYROKIT_NET
        shortScreen = SessionShortScreen(shortScreen);
#endif
        TakeOverDisplay(shortScreen);
        SetGameWindowIcon();

        DemoBeforeFirstScreen();

        plat::ShowScreen(first);
    } catch (const plat::Error& e) {
        StartupFailed(e.number, e.what());
    } catch (const std::bad_alloc&) {
        StartupFailed(plat::err::OutOfMemory, "out of memory during start-up");
    } catch (const std::exception& e) {
        StartupFailed(plat::err::Generic, e.what());
    }
}

// The display is given back first, so a save that hangs or fails never
// leaves the player looking at a frozen full screen.
void SaveAndQuit() {
    Quietly([] { RestoreDisplayMode(); });
    Quietly([] { ReleaseFlipChain(); });
    SaveConfigBeforeQuit();
    QuitGame();
}
