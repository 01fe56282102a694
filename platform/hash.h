// A maintained 64-bit hash of bytes (xxHash's XXH3), for telling states
// apart by a checksum.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

uint64_t Hash64(const void* data, size_t size);

}  // namespace plat

namespace plat {

// The hash of the parts' bytes one after the other, as if they were one
// block.
struct ByteSpan {
    const void* data;
    size_t size;
};
uint64_t Hash64(const ByteSpan* parts, size_t count);

}  // namespace plat
