/*
 * Converts text between UTF-8 and code points, and prepares arbitrary bytes for quoting in
 * messages. Decoding and escaping both walk the input by index, taking a whole character where the
 * bytes form one and a single byte where they do not, so the walk moves on even through garbage.
 * Nothing is kept between calls; the results are new strings that do not refer to the input.
 */
#include "platform/utf8.h"

namespace plat {

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the length: 0xE2 >> 4 is 14, so three bytes. A
        // continuation byte in lead position gets 0.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        // Checked before the loop, so a character cut off by the end of the input is never read
        // past it.
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(U'\uFFFD');
            // Only one byte is passed over, so the next is tried as a lead: E2 82 41 gives U+FFFD,
            // U+FFFD, 'A'.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // U+20AC, for example, splits into 2, 02 and 2C and comes out as E2 82 AC.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

namespace {
// The length of the well-formed UTF-8 character at the start of `s`, or 0.
size_t Utf8Length(std::string_view s) {
    // Needs a non-empty view; EscapeControls calls it only with at least one byte left.
    const unsigned char c = static_cast<unsigned char>(s[0]);
    size_t len = 0;
    char32_t low = 0;
    if (c >= 0xC2 && c <= 0xDF) len = 2, low = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, low = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, low = 0x10000;
    if (len == 0 || s.size() < len) return 0;
    // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    char32_t cp = c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[k]);
        if ((cc >> 6) != 2) return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Refuses values a shorter form could hold, such as E0 80 80, and the surrogates.
    if (cp < low || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}
}  // namespace

std::string EscapeControls(std::string_view s) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    auto escape = [&](unsigned char c) {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    };
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F) escape(c);
            else out += static_cast<char>(c);
            ++i;
            continue;
        }
        const size_t len = Utf8Length(s.substr(i));
        if (len == 0) {
            // A stray byte: the C1 controls are escaped, the rest kept.
            if (c <= 0x9F) escape(c);
            else out += static_cast<char>(c);
            ++i;
            continue;
        }
        // U+0080 to U+009F are the same controls to a UTF-8 terminal.
        const bool c1 = len == 2 && c == 0xC2 && static_cast<unsigned char>(s[i + 1]) <= 0x9F;
        for (size_t k = 0; k < len; ++k) {
            if (c1) escape(static_cast<unsigned char>(s[i + k]));
            else out += s[i + k];
        }
        i += len;
    }
    return out;
}

std::string CutForQuote(std::string_view text, size_t max) {
    if (text.size() <= max) return std::string(text);
    std::string_view cut = text.substr(0, max);
    // Back over the continuation bytes, then the lead byte they follow.
    while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80) cut.remove_suffix(1);
    // With max 2, the bytes 61 C3 A9 are cut to 61 C3; the lead C3 goes too, leaving "a" before
    // the ellipsis.
    if (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0x80) != 0) cut.remove_suffix(1);
    return std::string(cut) + "…";
}

}  // namespace plat
