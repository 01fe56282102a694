// The bomb tests' shared set-up (bombs_fixture.h).
#include "bombs_fixture.h"

#include "app/settings/settings.h"
#include "platform/random.h"

namespace bomb_test {

void OpenBombRound(uint8_t speed) {
    OpenRound();
    SetGameSpeed(speed);
    SetItemRate(0);
    SetSoundOn(True);
    TakeProgramSettings(Battle());
    SoundEffect = 0;
    ParkPlayers();
    plat::SetRandomState(12345);
}

}  // namespace bomb_test
