#include "platform/hash.h"

// The state on the stack: the streaming form without an allocation.
#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

namespace plat {

uint64_t Hash64(const void* data, size_t size) { return XXH3_64bits(data, size); }

uint64_t Hash64(const ByteSpan* parts, size_t count) {
    XXH3_state_t state;
    XXH3_INITSTATE(&state);
    XXH3_64bits_reset(&state);
    for (size_t i = 0; i < count; ++i) XXH3_64bits_update(&state, parts[i].data, parts[i].size);
    return XXH3_64bits_digest(&state);
}

}  // namespace plat
