/*
 * Prepares the live round for play: the program's settings, the seeding and the sheets all come
 * before ArrangeRound lays it out.
 */
#include "battle/round_setup.h"

#include "app/media/display.h"
#include "app/settings/settings.h"
#include "app/start/startup.h"
#include "battle/state.h"
#include "platform/random.h"
#include "round/round_frame.h"

namespace {

void LoadSheets(RoundView& v) {
    // Both old sheets are released before either new one is loaded.
    v.TileSheet.reset();
    v.SpriteSheet.reset();
    v.TileSheet = LoadBitmapSurface(ProgramFile("surf_r.bmp"));
    v.SpriteSheet = LoadBitmapSurface(ProgramFile("spr_R.bmp"));
    SetColorKey(*v.SpriteSheet, 0, 0);
}

}  // namespace

void g_Start() {
    RoundState& s = Battle();
    TakeProgramSettings(s);
    plat::Randomize();
    View().PlayfieldY = ScreenTop;
    LoadSheets(View());
    ArrangeRound(s);
}
