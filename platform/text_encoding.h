// The game's text is 8-bit (Latin-1); the desktop speaks UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string Latin1ToUtf8(std::string_view text);
// Characters outside Latin-1, and malformed sequences, have no place in the game's text and
// are dropped.
std::string Utf8ToLatin1(std::string_view text);

}  // namespace platform
