#include "screens/title.h"

#include "app/display.h"
#include "app/settings.h"
#include "app/startup.h"
#include "platform/types.h"

namespace {

// A plain page in the screens' background and bands until the title's own
// sequence is drawn here; Esc quits as on the real title.
class TitleScreen final : public plat::Screen {
public:
    const char* Name() const override { return "R_Title"; }

    void Form_Activate() override {
        for (;;) {
            plat::DoEvents();
            const uint32_t green = plat::Rgb(0, 113, 0);
            const uint32_t black = plat::Rgb(0, 0, 0);
            SetForeColor(*BackBuffer, green);
            SetFillColor(*BackBuffer, green);
            DrawBox(*BackBuffer, 0, 0, 640, 400 + 2 * ScreenTop);
            SetForeColor(*BackBuffer, black);
            SetFillColor(*BackBuffer, black);
            DrawBox(*BackBuffer, 0, 0, 640, ScreenTop);
            DrawBox(*BackBuffer, 0, 440, 640, 480);
            Flip();
        }
    }

    void Form_KeyDown(int16_t keyCode, int16_t) override {
        if (keyCode == 27) QuitGame();
    }
};

}  // namespace

plat::Screen& R_Title() {
    static TitleScreen screen;
    return screen;
}
