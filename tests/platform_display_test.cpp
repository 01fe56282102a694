// The display: what a flip shows, screenshots, frame pacing, and the SDL
// back end on SDL's dummy video driver (no screen needed).
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/sdl/pacer.h"
#include "platform/window.h"

namespace {

// Checks the display layer at three depths: PNG files written and read back with libpng, flips
// compared pixel by pixel without a window, and real SDL windows on the dummy driver. The pacer is
// tested apart from them, as plain arithmetic on made-up times. The display is shared by the whole
// process and is used in a fixed order: OpenDisplay, SetDisplayMode, Present, CloseDisplay. The
// fixtures close it after each test, so a test that stops early leaves nothing open for the next
// one.
std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("pyrokit_platform_" + name)).string();
}

struct Image {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB
};

// Returns nothing when the file cannot be opened or decoded, which lets the caller's ASSERT_TRUE
// report it.
std::optional<Image> ReadPng(const std::string& path) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return std::nullopt;
    // The format is set after the header has been read, because that call fills in the file's own.
    // From here on libpng converts to three bytes a pixel.
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
    // A row stride of 0 means rows packed without padding, which the loop below relies on.
    if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) return std::nullopt;
    Image out{int32_t(img.width), int32_t(img.height), {}};
    // Three bytes make one pixel: FF, 80, 00 becomes 0xFF8000.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        out.pixels.push_back(uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
    return out;
}

TEST(Screenshot, PngRoundTrip) {
    // Values such as 0x123456 have three different channels, so swapped red and blue would show. A
    // row of 5 pixels is 15 bytes, so padding to 4 bytes would shift the second row.
    const std::vector<uint32_t> pixels = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF,
                                          0x007100, 0xB5B200, 0x123456, 0xFEDCBA, 0x010203};
    const std::string path = TempPath("round_trip.png");
    plat::WritePng(path, pixels.data(), 5, 2);
    auto img = ReadPng(path);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 5);
    EXPECT_EQ(img->height, 2);
    EXPECT_EQ(img->pixels, pixels);
    std::filesystem::remove(path);
}

TEST(Screenshot, RefusesWhatItCannotWrite) {
    const uint32_t px[4] = {};
    struct Case {
        std::string path;
        int32_t w, h;
        int32_t error;
    } cases[] = {
        {TempPath("no_such_dir") + "/shot.png", 2, 2, plat::err::PathAccess},
        {TempPath("empty.png"), 0, 2, plat::err::InvalidParams},
        {TempPath("negative.png"), 2, -1, plat::err::InvalidParams},
    };
    // Each refusal must throw the right number, name the path in its text and leave no file
    // behind.
    for (const Case& c : cases) {
        try {
            plat::WritePng(c.path, px, c.w, c.h);
            ADD_FAILURE() << c.path << " was written";
        } catch (const plat::Error& e) {
            EXPECT_EQ(e.number, c.error) << c.path;
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
        }
        EXPECT_FALSE(std::filesystem::exists(c.path)) << c.path;
    }
}

class Flip : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends the test early. Closing twice is allowed: the palette test has
    // already closed its display by itself.
    void TearDown() override { plat::CloseDisplay(); }
    static void OpenHeadless(int32_t w, int32_t h) {
        plat::DisplayOptions o;
        o.headless = true;
        plat::OpenDisplay(o);
        plat::SetDisplayMode(w, h);
    }
};

TEST_F(Flip, ShowsEveryIndexThroughThePalette) {
    // Sizes that are not a multiple of the conversion's stride too.
    for (auto [w, h] : {std::pair{16, 16}, {7, 3}, {1, 1}, {640, 480}}) {
        OpenHeadless(w, h);
        plat::Surface back = plat::MakeSurface(w, h);
        // 37 is odd, so each run of 256 pixels uses all 256 indices, and i / 256 shifts every run
        // by one. Pixel 0 gets index 0, pixel 256 gets index 1.
        for (size_t i = 0; i < back.pixels.size(); ++i) back.pixels[i] = uint8_t(i * 37 + i / 256);
        plat::Palette pal;
        // Each channel follows its own formula, so a mix-up cannot cancel out: entry 1 is 1, 254,
        // 0x5B and must show as 0x01FE5B. The fourth value, 7, must not leak into the result.
        for (int i = 0; i < 256; ++i) pal.entries[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i ^ 0x5A), 7};
        plat::Present(back, pal);
        const auto& shown = plat::ShownPixels();
        ASSERT_EQ(shown.size(), back.pixels.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            const plat::PaletteEntry& e = pal.entries[back.pixels[i]];
            ASSERT_EQ(shown[i], uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | e.blue) << w << "x" << h << " " << i;
        }
        // Closed here so that the next size starts from a fresh OpenDisplay.
        plat::CloseDisplay();
    }
}

TEST_F(Flip, RefusesABackBufferOfAnotherSize) {
    EXPECT_THROW(plat::Present(plat::MakeSurface(4, 4), plat::Palette{}), plat::Error);  // not open
    OpenHeadless(4, 4);
    EXPECT_THROW(plat::Present(plat::MakeSurface(4, 5), plat::Palette{}), plat::Error);
    // A refused flip leaves the display usable for one of the right size.
    EXPECT_NO_THROW(plat::Present(plat::MakeSurface(4, 4), plat::Palette{}));
}

// The first frame is shown at once and fixes the grid. Lateness under one period keeps that grid,
// while more than one period starts a new grid at the late frame.
TEST(Pacer, HoldsTheRateWithoutDriftOrBurst) {
    const double p = 1.0 / 60;
    // Frames ready early: shown exactly on the 60 Hz grid, however long it runs.
    {
        plat::detail::Pacer pacer(60);
        double t = 5.0;
        // A million frames are over four and a half hours at 60 Hz. Rounding errors that added up
        // would exceed the 1e-9 tolerance.
        for (int n = 0; n < 1000000; ++n) {
            double due = pacer.Deadline(t);
            ASSERT_NEAR(due, 5.0 + n * p, 1e-9) << n;
            t = due + p * 0.25;  // the next frame is ready long before its time
        }
    }
    // In the second case frame 1 is due at p but ready at 1.5p, so it is shown then, and frame 2
    // still comes at 2p, not 2.5p. In the last case frame 1 is 1.01 periods late, so frame 2 comes
    // a full period after it, at 3.01p.
    struct Case {
        const char* what;
        std::vector<double> ready;  // when each frame is ready
        std::vector<double> shown;  // when the pacer shows it
    } cases[] = {
        {"on time", {0, p, 2 * p, 3 * p}, {0, p, 2 * p, 3 * p}},
        {"a little late keeps the cadence", {0, 1.5 * p, 1.6 * p, 2.2 * p}, {0, 1.5 * p, 2 * p, 3 * p}},
        {"a stall starts afresh, no burst", {0, 1.0, 1.0, 1.0}, {0, 1.0, 1.0 + p, 1.0 + 2 * p}},
        {"just over a period late", {0, 2.01 * p, 2.01 * p}, {0, 2.01 * p, 3.01 * p}},
    };
    for (const Case& c : cases) {
        plat::detail::Pacer pacer(60);
        // Earlier than any ready time, so the first frame starts at its own.
        double last = -1;
        for (size_t i = 0; i < c.ready.size(); ++i) {
            // A frame is never shown before it is ready.
            double now = std::max(c.ready[i], last);
            double due = pacer.Deadline(now);
            EXPECT_NEAR(due, c.shown[i], 1e-9) << c.what << " frame " << i;
            last = due;
        }
    }
    plat::detail::Pacer slow(25), none(0);
    EXPECT_DOUBLE_EQ(slow.Period(), 1.0 / 25);
    EXPECT_DOUBLE_EQ(none.Period(), 1.0 / 60);  // no rate given: the game's own
}

// SDL's dummy video driver opens "windows" without a screen.
class SdlDummy : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("SDL_VIDEODRIVER");
        // Copied at once, since the setenv below may invalidate the pointer that getenv returned.
        if (old != nullptr) saved_ = old;
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // Comes after the change of the variable, so that the next OpenDisplay starts SDL with the
        // dummy driver.
        plat::ResetWindowSystem();
    }
    void TearDown() override {
        plat::CloseDisplay();
        plat::ResetWindowSystem();
        if (saved_) setenv("SDL_VIDEODRIVER", saved_->c_str(), 1);
        else unsetenv("SDL_VIDEODRIVER");
    }
    // Empty when the variable was not set at all, in which case TearDown removes it instead of
    // setting it.
    std::optional<std::string> saved_;
};

TEST_F(SdlDummy, OpensAWindowShowsFramesAndGivesTheDesktopBack) {
    for (bool fullscreen : {false, true}) {
        plat::DisplayOptions o;
        o.fullscreen = fullscreen;
        o.fps = 1000;  // the dummy driver has no vsync: keep the pacer short
        ASSERT_NO_THROW(plat::OpenDisplay(o));
        EXPECT_FALSE(plat::DisplayIsHeadless());
        plat::SetDisplayMode(64, 40);
        plat::Surface back = plat::MakeSurface(64, 40);
        back.pixels[0] = 1;
        plat::Palette pal;
        // 255, 128, 0 must show as 0xFF8000. The other pixels have index 0, whose entry stays
        // black.
        pal.entries[1] = {255, 128, 0, 0};
        for (int i = 0; i < 3; ++i) {
            plat::DoEvents();
            plat::Present(back, pal);
        }
        EXPECT_EQ(plat::ShownPixels()[0], 0xFF8000u);
        EXPECT_EQ(plat::ShownPixels()[1], 0u);
        double c = plat::ClockSeconds();
        EXPECT_GE(c, 0.0);
        // 86400 is the number of seconds in a day.
        EXPECT_LT(c, 86400.0);
        plat::RestoreDisplayMode();
        plat::RestoreDisplayMode();    // twice is harmless
        plat::Present(back, pal);      // no window: nothing to show, no failure
        plat::SetDisplayMode(64, 40);  // and the screen can be taken again
        plat::Present(back, pal);
        plat::CloseDisplay();
        EXPECT_FALSE(plat::DisplayIsOpen());
    }
}

TEST_F(SdlDummy, MessageBoxAlwaysReachesStandardError) {
    // Without a window SDL would try a box of its own on the desktop; with
    // no desktop to try it on, the box fails and only standard error remains.
    struct Unset {
        const char* name;
        std::optional<std::string> value;
        // The value is saved before the variable is removed; the destructor puts it back at the
        // end of the test.
        explicit Unset(const char* n) : name(n) {
            if (const char* v = std::getenv(n)) value = v;
            unsetenv(n);
        }
        ~Unset() {
            if (value) setenv(name, value->c_str(), 1);
        }
    } noX("DISPLAY"), noWayland("WAYLAND_DISPLAY");
    plat::DisplayOptions o;
    plat::OpenDisplay(o);
    testing::internal::CaptureStderr();
    // Title and text must arrive joined by a colon, with the Japanese UTF-8 bytes unchanged.
    plat::MessageBoxCritical("PYROKIT", "設定ファイルのバージョンが違います");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("PYROKIT: 設定ファイルのバージョンが違います"), std::string::npos) << err;
}

TEST_F(SdlDummy, NoDisplayIsAClearError) {
    // Replaces the "dummy" that SetUp chose.
    setenv("SDL_VIDEODRIVER", "no-such-video-driver", 1);
    plat::DisplayOptions o;
    try {
        plat::OpenDisplay(o);
        ADD_FAILURE() << "opened a display without a video driver";
    } catch (const plat::Error& e) {
        std::string what = e.what();
        EXPECT_NE(what.find("display"), std::string::npos) << what;
        // The text must be longer than its fixed opening words, so a reason has to follow them.
        EXPECT_GT(what.size(), std::string("the display cannot be opened: ").size()) << what;
    }
    EXPECT_FALSE(plat::DisplayIsOpen());
}

}  // namespace
