#include "app/sound.h"

#include <string>

#include "app/settings.h"
#include "app/trace.h"

uint8_t SoundEffect = 0;
uint8_t SoundTick = 0;

void StartSoundEffect(uint8_t effect) {
    if (SoundOn != True) return;
    SoundTick = 0;
    SoundEffect = effect;
    TraceEvent("sound " + std::to_string(effect));
}
