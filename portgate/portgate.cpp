// portgate on Linux: the kernel grants a process port access through
// ioperm(), given the CAP_SYS_RAWIO capability (root, or setcap).
#include "portgate/portgate.h"

#include <errno.h>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define PORTGATE_X86 1
#else
#define PORTGATE_X86 0
#endif

#define PORTGATE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The two runs of ports the speaker needs.
struct PortRun {
    unsigned long from;
    unsigned long count;
};
// Each entry is a first port and a length, the form ioperm() takes: {0x42, 3} opens 0x42 to 0x44,
// {0x61, 2} opens 0x61 and 0x62.
constexpr PortRun kRuns[] = {{0x42, 3}, {0x61, 2}};

// True only between a StartIO that opened both runs and the next GiveBack, so a second StopIO in a
// row returns 0.
bool granted = false;

#if PORTGATE_X86
bool GiveBack() {
    if (!granted) return false;
    for (const PortRun& r : kRuns) ioperm(r.from, r.count, 0);
    granted = false;
    return true;
}
#else
bool GiveBack() { return false; }
#endif

}  // namespace

PORTGATE_EXPORT uint8_t StartIO(const char* driverPath, int32_t platformId) {
    (void)driverPath;
    (void)platformId;
    GiveBack();
#if PORTGATE_X86
    for (const PortRun& r : kRuns) {
        if (ioperm(r.from, r.count, 1) != 0) {
            // Saved at once, because the ioperm() calls of the rollback may overwrite errno.
            const int why = errno;
            // When the second run is refused the first is already open, so both are closed;
            // `granted` is still false from GiveBack above.
            for (const PortRun& back : kRuns) ioperm(back.from, back.count, 0);
            return why == ENOSYS ? 21 : 20;
        }
    }
    granted = true;
    return 0;
#else
    return 21;
#endif
}

PORTGATE_EXPORT void SetIO_Byte(uint32_t port, uint8_t value) {
#if PORTGATE_X86
    // The port is cut to its low 16 bits, the width of an x86 port number: 0x10042 writes to 0x42.
    __asm__ volatile("outb %b0, %w1" : : "a"(value), "Nd"(static_cast<uint16_t>(port)));
#else
    (void)port;
    (void)value;
#endif
}

PORTGATE_EXPORT void SetIO_Integer(uint16_t port, uint16_t value) {
#if PORTGATE_X86
    __asm__ volatile("outw %w0, %w1" : : "a"(value), "Nd"(port));
#else
    (void)port;
    (void)value;
#endif
}

PORTGATE_EXPORT void SetIO_Long(uint16_t port, uint32_t value) {
#if PORTGATE_X86
    __asm__ volatile("outl %0, %w1" : : "a"(value), "Nd"(port));
#else
    (void)port;
    (void)value;
#endif
}

PORTGATE_EXPORT int32_t StopIO(void) { return GiveBack() ? 1 : 0; }
