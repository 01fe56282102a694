/*
 * Runs the waiting screen of a network session. Each pass of the loop in Form_Activate steps the
 * lobby once, has MakeSessionPage turn that snapshot into plain lines of text, then draws and
 * flips them. A failed lobby ends the program, and a ready one goes to Begin, which starts the
 * run, sets the seats and shows the next screen. SetSessionNextScreen must have been called by
 * then, or Begin throws.
 */
#include "screens/net_session.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include "app/media/display.h"
#include "app/media/fonttext.h"
#include "app/net/netstart.h"
#include "app/record/demo.h"
#include "app/settings/screen_top.h"
#include "app/start/ending.h"
#include "app/start/system.h"
#include "battle/frame.h"
#include "com/com_player.h"
#include "platform/display.h"
#include "platform/keys.h"
#include "platform/signals.h"
#include "platform/types.h"
#include "platform/utf8.h"
#include "screens/screen_parts.h"

namespace {

constexpr int32_t kGlyph = 16;
constexpr int16_t kLeft = 16, kValueX = 192, kRight = 632;
// The address block has room for four lines: the fourth starts at 84 + 3 * 20 = 144 and ends at
// 160, just above the code's label at 168. MakeSessionPage cuts its list to fit.
constexpr int16_t kHeadingY = 56, kAddressY = 84, kLineGap = 20, kCodeLabelY = 168, kCodeY = 190;
// Four machine rows fit: the last starts at 340 and ends at 356, while a fifth at 360 would run
// into the legend at 364.
constexpr int16_t kMachinesY = 256, kRowY = 280, kRowGap = 20, kLegendY = 364;
constexpr int32_t kWhiteSlot = 15, kCodeSlot = 23;
constexpr uint32_t kCodeColour = plat::Rgb(255, 255, 0);

// Holding the pointer inside a function makes it ready for use even if it is set while other
// globals are still being initialised.
SessionNextScreen& nextScreen() {
    static SessionNextScreen next = nullptr;
    return next;
}

std::string Capitals(std::string text) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 127 can be where char is signed.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Counts characters, not bytes, since widths on the screen go by glyph: an arrow takes three bytes
// in UTF-8 but one glyph.
size_t Glyphs(const std::string& text) { return plat::DecodeUtf8(text).size(); }

// A line at its place in the font's own size, or in its small glyphs where
// it would run off the screen.
void Text(const std::string& text, int16_t x, int16_t y, int32_t slot = kWhiteSlot, uint32_t colour = kWhite) {
    // From the left margin 38 glyphs fit, as 16 + 38 * 16 = 624, and a 39th would reach 640, past
    // 632. From the value column 27 fit. The small glyphs are not measured again.
    if (x + kGlyph * static_cast<int32_t>(Glyphs(text)) <= kRight) {
        DrawFontText(text, x, int16_t(ScreenTop + y), slot, colour);
    } else {
        DrawSmallFontText(text, x, int16_t(ScreenTop + y + (kGlyph - kSmallGlyphHeight) / 2), slot, colour);
    }
}

class SessionScreen final : public plat::Screen {
public:
    const char* Name() const override { return "R_NetSession"; }

    void Form_Load() override { sprites_ = LoadBitmapSurface(ProgramFile("spr_R.bmp")); }

    void Form_Activate() override {
        for (;;) {
            plat::DoEvents();
            if (const int signal = plat::StopSignal()) QuitOnSignal(signal);
            // Headless the frames pace nothing: the look at the network does.
            const SessionLobby l = SessionLobbyStep(plat::ClockIsFrameClock() ? 16 : 2);
            // Checked before drawing, so a failed session leaves with its message on stderr and no
            // page is made from it.
            if (l.phase == SessionLobby::Phase::Failed) {
                std::fprintf(stderr, "pyrokit: %s\n", l.error.c_str());
                QuitWithStatus(1);
            }
            Draw(MakeSessionPage(l));
            Flip();
            WriteSessionScreenshots(static_cast<int>(l.machines.size()));
            // Comes after the flip, so the page saying "STARTING" is put up before the run begins.
            if (l.phase == SessionLobby::Phase::Ready) Begin();
        }
    }

    // Esc gives the session up before it starts; nothing is saved.
    void Form_KeyDown(int16_t keyCode, int16_t) override {
        if (keyCode != plat::vk::Escape) return;
        std::fprintf(stderr, "pyrokit: the session was given up before it started\n");
        QuitGame();
    }

    void Form_Unload() override { sprites_.reset(); }

private:
    void Begin() {
        std::string error;
        int status = 0;
        // On failure the call supplies both the message and the exit status, unlike a failed
        // lobby, which exits with 1.
        if (!BeginSessionRun(error, status)) {
            std::fprintf(stderr, "pyrokit: %s\n", error.c_str());
            QuitWithStatus(status);
        }
        // The session's computer players: a joining machine has the host's now.
        com::SetSeats(StartSeats());
        if (nextScreen() == nullptr) throw plat::Error(plat::err::Generic, "the session has no screen to go on to");
        // The first pair of brackets fetches the stored function, the second calls it to get the
        // screen.
        plat::ShowScreen(nextScreen()());
    }

    void Draw(const SessionPage& page) {
        TextFont.face = kFormFace;
        DrawBackground();
        DrawLogo();
        Text(page.heading, kLeft, kHeadingY);
        for (size_t i = 0; i < page.where.size(); ++i)
            Text(page.where[i], kLeft, int16_t(kAddressY + kLineGap * static_cast<int>(i)));
        Text("JOIN CODE", kLeft, kCodeLabelY);
        // The code as large as it fits: three times the font's size for
        // the eight letters the host makes.
        const int32_t n = std::max<int32_t>(1, static_cast<int32_t>(Glyphs(page.code)));
        // The width left is 632 - 192 = 440. Eight glyphs give 440 / 128 = 3, ten give 2, and 28
        // give 0, which the clamp lifts to 1. Counting at least one glyph above keeps an empty
        // code from dividing by zero.
        const int32_t scale = std::clamp<int32_t>((kRight - kValueX) / (kGlyph * n), 1, 3);
        // One character without a glyph sends the whole code to the text font, so the two faces
        // are not mixed within it.
        bool own = true;
        for (char32_t c : plat::DecodeUtf8(page.code)) own = own && FontHasGlyph(c);
        if (own) {
            // Moving up 8 pixels for each step of scale keeps the middle of the line at 198: at
            // scale 3 it is 48 high and starts at 174.
            DrawLargeFontText(page.code, kValueX, int16_t(ScreenTop + kCodeY - 8 * (scale - 1)), scale, kCodeSlot,
                              kCodeColour);
        } else {
            // Small letters and signs the font has none of: the text font, large.
            plat::FontSpec big = TextFont;
            big.size = 12 * scale;
            SetFont(*BackBuffer, big);
            SetForeColor(*BackBuffer, kCodeColour);
            DrawText(*BackBuffer, kValueX, ScreenTop + kCodeY - 8 * (scale - 1), page.code);
            // The back buffer keeps the font it was last given, so the shared one is put back
            // after the large one.
            SetFont(*BackBuffer, TextFont);
        }
        Text("MACHINES", kLeft, kMachinesY);
        Text(page.status, kValueX, kMachinesY);
        for (size_t i = 0; i < page.rows.size(); ++i) {
            const SessionPage::Row& r = page.rows[i];
            const int16_t y = int16_t(kRowY + kRowGap * static_cast<int>(i));
            Text(r.label, kLeft + kGlyph, y);
            if (!r.in) {
                Text("- - -", kValueX, y);
                continue;
            }
            int16_t x = kValueX;
            for (int p : r.players) {
                const PlayerLabel& label = kPlayerLabels[p - 1];
                Text(label.name, x, y, label.slot, label.colour);
                // Moves on by the name's width and one blank glyph, so a name of five letters
                // takes 96 pixels.
                x = int16_t(x + kGlyph * (static_cast<int>(Glyphs(label.name)) + 1));
            }
        }
        BltFast(*BackBuffer, 4, ScreenTop + kLegendY, *sprites_, kWideCap, DDBLTFAST_WAIT);
        DrawFontText("ESC", 16, int16_t(ScreenTop + kLegendY + 3), kWhiteSlot, kWhite);
        DrawFontText("GIVE UP", 104, int16_t(ScreenTop + kLegendY + 3), kWhiteSlot, kWhite);
    }

    std::unique_ptr<plat::Surface> sprites_;
};

}  // namespace

plat::Screen& R_NetSession() {
    static SessionScreen screen;
    return screen;
}

void SetSessionNextScreen(SessionNextScreen next) { nextScreen() = next; }

// Works from the snapshot alone and draws nothing. The broker is looked at first, so a host and a
// joining machine show the same address lines when they meet through a room.
SessionPage MakeSessionPage(const SessionLobby& l) {
    SessionPage page;
    page.heading = l.hosting ? "HOSTING A NETWORK SESSION" : "JOINING A NETWORK SESSION";
    const std::string port = std::to_string(l.port);
    if (!l.broker.empty()) {
        // Through a room: the code is all the other machines need.
        page.where.push_back("THROUGH A ROOM ON");
        // The font has no slash: "mqtt://host:port" shows as "MQTT HOST:PORT".
        const size_t scheme = l.broker.find("://");
        page.where.push_back(scheme == std::string::npos
                                 ? Capitals(l.broker)
                                 : Capitals(l.broker.substr(0, scheme) + " " + l.broker.substr(scheme + 3)));
    } else if (l.hosting) {
        for (const std::string& a : l.addresses) page.where.push_back(Capitals(a));
        if (page.where.empty()) page.where.push_back("THIS MACHINE");
        // The port line is added after this cut, so a long address list can't push it out. Taking
        // the minimum keeps resize from padding a short list with empty lines.
        page.where.resize(std::min<size_t>(page.where.size(), 3));
        page.where.push_back("UDP PORT " + port);
    } else {
        page.where.push_back("HOST " + Capitals(l.host));
        page.where.push_back("UDP PORT " + port);
    }
    page.code = l.code;
    const int in = static_cast<int>(l.machines.size());
    const bool ready = l.phase == SessionLobby::Phase::Ready;
    if (ready) {
        page.status = "STARTING";
    } else if (!l.hosting && !l.connected) {
        // The order of these cases matters. A joining machine without a connection must be caught
        // before the counts are compared, and a wanted count of 0 before the next test, which it
        // would pass with any number of machines.
        page.status = "CONNECTING";
    } else if (l.wanted == 0) {
        page.status = "CONNECTED";
    } else if (in >= l.wanted) {
        page.status = "WAITING FOR THE HOST";
    } else {
        // At least 1 here, as the case above took the rest: 3 wanted with 1 in gives "WAITING FOR
        // 2 MORE".
        const int more = l.wanted - in;
        page.status = "WAITING FOR " + std::to_string(more) + " MORE";
    }
    // Places still open get rows too: with 1 machine in and 3 wanted there are three rows, two of
    // them drawn as dashes.
    const int rows = std::max(in, l.wanted);
    for (int i = 0; i < rows; ++i) {
        SessionPage::Row r;
        r.label = std::to_string(i + 1) + (i == 0 ? " HOST" : "");
        r.in = i < in;
        // Bit p - 1 of a machine's mask stands for player p, so a mask of 5 gives players 1 and 3.
        // The test of r.in also keeps the index inside the machine list.
        if (r.in)
            for (int p = 1; p <= 4; ++p)
                if ((l.machines[static_cast<size_t>(i)] >> (p - 1)) & 1) r.players.push_back(p);
        page.rows.push_back(std::move(r));
    }
    return page;
}
