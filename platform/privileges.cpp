#include "platform/privileges.h"

#include <linux/capability.h>
#include <sys/auxv.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

extern char** environ;

namespace plat {
namespace {

// Variables that name a file, a folder or a library to load.
constexpr const char* kNames[] = {
    // SDL
    "SDL_OPENGL_LIBRARY",
    "SDL_VIDEO_GL_DRIVER",
    "SDL_VIDEO_EGL_DRIVER",
    "SDL_VULKAN_LIBRARY",
    "SDL_DYNAMIC_API",
    "SDL_GAMECONTROLLERCONFIG_FILE",
    "SDL_DISKAUDIOFILE",
    "SDL_JOYSTICK_DEVICE",
    "SDL_PATH_DSP",
    "AUDIODEV",
    // OpenGL, EGL, Vulkan and their drivers
    "LIBGL_DRIVERS_PATH",
    "LIBGL_DRIVERS_DIR",
    "EGL_DRIVERS_PATH",
    "GBM_BACKENDS_PATH",
    "VK_ICD_FILENAMES",
    "VK_DRIVER_FILES",
    "VK_ADD_DRIVER_FILES",
    "VK_LAYER_PATH",
    "VK_ADD_LAYER_PATH",
    "VK_INSTANCE_LAYERS",
    "LIBVA_DRIVERS_PATH",
    "LIBVA_DRIVER_NAME",
    // PipeWire's plug-ins
    "SPA_PLUGIN_DIR",
    "SPA_DATA_DIR",
};
// Families of them, every member of which names or shapes what is loaded.
constexpr const char* kPrefixes[] = {"__GLX_", "__EGL_", "MESA_", "GALLIUM_", "ALSA_", "PULSE_", "PIPEWIRE_"};

}  // namespace

bool StartedWithRaisedPrivileges() { return ::getauxval(AT_SECURE) != 0; }

std::vector<std::string> ScrubLibraryEnvironment() {
    std::vector<std::string> found;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string_view entry = *e;
        const std::string name(entry.substr(0, entry.find('=')));
        bool drop = false;
        for (const char* n : kNames) drop = drop || name == n;
        for (const char* p : kPrefixes) drop = drop || name.rfind(p, 0) == 0;
        if (drop) found.push_back(name);
    }
    for (const std::string& name : found) ::unsetenv(name.c_str());
    return found;
}

void ScrubSecureEnvironment() {
    if (StartedWithRaisedPrivileges()) ScrubLibraryEnvironment();
}

bool DropCapabilities() {
    // The bounding set first, while CAP_SETPCAP (if we have it) still counts.
    for (int cap = 0; ::prctl(PR_CAPBSET_READ, cap, 0, 0, 0) >= 0; ++cap) ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace plat
