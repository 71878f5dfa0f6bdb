// Conversion between the game's Latin-1 text and UTF-8.
#include "platform/text_encoding.h"

namespace platform {

std::string Latin1ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string Utf8ToLatin1(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i++]);
        unsigned cp;
        int extra;
        if (lead < 0x80) {
            cp = lead, extra = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            cp = lead & 0x1F, extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0F, extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            cp = lead & 0x07, extra = 3;
        } else {
            continue;  // a stray continuation byte or an invalid lead
        }
        bool ok = true;
        for (int k = 0; k < extra; ++k) {
            if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
        }
        // Overlong forms (a two-byte sequence for an ASCII character) are not accepted.
        if (ok && cp < 0x100 && !(extra == 1 && cp < 0x80) && extra < 2)
            out += static_cast<char>(cp);
    }
    return out;
}

}  // namespace platform
