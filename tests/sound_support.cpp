// The sound tests' headless run (sound_support.h).
#include "tests/sound_support.h"

#include "app/settings/settings.h"

namespace soundtest {

void SoundRun::SetUp() {
    plat::ResetWindowSystem();
    plat::DisplayOptions o;
    o.headless = true;
    o.clockStart = 0;
    plat::OpenDisplay(o);
    // Matches the 8 by 8 surface that RunFrames presents.
    plat::SetDisplayMode(8, 8);
    ResetPortIO();
    Timer1.SetEnabled(false);
    Timer1.SetInterval(50);
    SoundEffect = 0;
    SoundTick = 0;
    // Read before SetSoundOn changes it, so TearDown can restore it.
    savedSound_ = SoundOn;
    SetSoundOn(True);
    // Stamped with the current frame, which RunFrames raises after each flip: writes in the first
    // five yields carry 0.
    SetPortWriteObserver([this](uint16_t port, uint16_t value) { writes.push_back({frame, port, value}); });
}

void SoundRun::TearDown() {
    std::string ignored;
    plat::StopSpeaker(ignored);
    Timer1.SetEnabled(false);
    ResetPortIO();
    SetSoundOn(savedSound_);
    plat::CloseDisplay();
    plat::ResetWindowSystem();
}

}  // namespace soundtest
