/*
 * Makes and checks room codes. MakeWord turns system random bytes into letters of kLetters, and
 * ParseRoomCode holds typed text against the same alphabet and the length limits. Neither keeps
 * state between calls.
 */
#include "platform/room_code.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/types.h"

namespace plat::room {

std::string MakeWord(size_t length) {
    std::string word;
    // Bytes at or above the largest multiple of the alphabet's size are
    // drawn again, so every letter is as likely.
    const unsigned limit = 256 - 256 % kLetters.size();
    // With 22 letters the limit is 242: bytes 242 to 255 are dropped, which leaves each letter 11
    // byte values. A round may therefore yield too few letters, and the loop draws another 32
    // bytes.
    while (word.size() < length) {
        uint8_t bytes[32];
        const ssize_t got = getrandom(bytes, sizeof bytes, 0);
        if (got < 0) {
            // A signal cut the call short before it gave any bytes, which is no failure.
            if (errno == EINTR) continue;
            throw Error(err::Generic,
                        std::string("no random bytes for a room code (getrandom: ") + std::strerror(errno) + ")");
        }
        for (ssize_t i = 0; i < got && word.size() < length; ++i)
            if (bytes[i] < limit) word += kLetters[bytes[i] % kLetters.size()];
    }
    return word;
}

std::optional<std::string> ParseRoomCode(std::string_view text, std::string* why) {
    auto refuse = [&](const std::string& reason) -> std::optional<std::string> {
        if (why != nullptr) *why = reason;
        return std::nullopt;
    };
    if (text.size() < kCodeLength)
        return refuse("a room code has at least " + std::to_string(kCodeLength) + " letters");
    if (text.size() > kMaxCodeLength)
        return refuse("a room code has at most " + std::to_string(kMaxCodeLength) + " letters");
    std::string code;
    for (char c : text) {
        // Capitals by ASCII arithmetic, so the locale has no say.
        const char up = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (kLetters.find(up) == std::string_view::npos) {
            // Through unsigned char, since a plain char may be signed and bytes from 128 up would
            // compare as negative.
            const bool printable = static_cast<unsigned char>(c) > 32 && static_cast<unsigned char>(c) < 127;
            return refuse(std::string("a room code has only the letters ") + std::string(kLetters) + ", not " +
                          (printable ? std::string("\"") + c + "\"" : std::string("a space or control byte")));
        }
        code += up;
    }
    return code;
}

}  // namespace plat::room
