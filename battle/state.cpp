/*
 * Replaces round and view with defaults, carrying the random word and count across.
 */
#include "battle/state.h"

void ResetBattleState() {
    RoundState& s = Round();
    const uint32_t word = s.RandomWord, reseeds = s.Reseeds;
    s = RoundState{};
    s.RandomWord = word;
    s.Reseeds = reseeds;
    TakeProgramSettings(s);
    View() = RoundView{};
}
