// The types of portgate's exports, for a program that looks them up by
// name: what portgate.h declares, as pointers.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t (*StartIO_fn)(const char*, int32_t);
typedef void (*SetIO_Byte_fn)(uint32_t, uint8_t);
typedef void (*SetIO_Integer_fn)(uint16_t, uint16_t);
typedef void (*SetIO_Long_fn)(uint16_t, uint32_t);
typedef int32_t (*StopIO_fn)(void);

#ifdef __cplusplus
}
#endif
