// portgate: the port I/O library. It lets a program write to the x86 I/O
// ports of the PC speaker once the system has granted it the access.
// The program loads it by name (dlopen/dlsym); these are its exports.
#pragma once

#include <stdint.h>

#include "portgate/exports.h"

#ifdef __cplusplus
extern "C" {
#endif

// Asks for access to the speaker's ports: 0x42 and 0x43 (timer channel 2
// and the timer's control port, with 0x44 for the high byte of a 16-bit
// write to 0x43) and 0x61, 0x62 (the speaker gate and its neighbour).
// Any access held from before is given back first. The path and the
// platform id are taken for the old call's sake and not used.
// 0 granted; 20 refused (the process lacks CAP_SYS_RAWIO); 21 port access
// cannot exist here (not x86, or the kernel has no ioperm). 10 and 30
// are never returned: there is nothing left over that could be removed.
uint8_t StartIO(const char* driverPath, int32_t platformId);

// One port write of the value's width; a 16-bit write puts the high byte
// on the next port, a 32-bit one covers four ports. Nothing is checked:
// call them only for ports StartIO has granted.
void SetIO_Byte(uint32_t port, uint8_t value);
void SetIO_Integer(uint16_t port, uint16_t value);
void SetIO_Long(uint16_t port, uint32_t value);

// Gives the access back: non-zero when there was access to give back, 0
// when there was none.
int32_t StopIO(void);

#ifdef __cplusplus
}
#endif
