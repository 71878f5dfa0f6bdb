// Latin-1 text to and from the desktop's UTF-8.
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

namespace {

TEST(TextEncoding, Latin1RoundTripsThroughUtf8) {
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    EXPECT_EQ(platform::Utf8ToLatin1(platform::Latin1ToUtf8(all)), all);
    EXPECT_EQ(platform::Latin1ToUtf8("J\xF6rg"), "J\xC3\xB6rg");
}

TEST(TextEncoding, WhatLatin1CannotHoldIsDropped) {
    struct Case {
        const char* utf8;
        const char* latin1;
    };
    const Case cases[] = {
        {"Zo\xC3\xAB", "Zo\xEB"},  // e with diaeresis is kept
        {"\xE2\x82\xAC"
         "5",
         "5"},                         // the euro sign is not Latin-1
        {"a\xF0\x9F\x98\x80z", "az"},  // nor an emoji
        {"a\xC3", "a"},                // cut off in the middle of a character
        {"\x80\xBFok", "ok"},          // stray continuation bytes
        {"\xC1\x81x", "x"},            // an overlong 'A'
        {"\xC3\x28", "("},             // a lead byte without its continuation
    };
    for (const Case& c : cases) EXPECT_EQ(platform::Utf8ToLatin1(c.utf8), c.latin1) << c.utf8;
}

}  // namespace
