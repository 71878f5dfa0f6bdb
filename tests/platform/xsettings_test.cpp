// The XSETTINGS list as a manager publishes it, written here byte by byte in either order.
#include "platform/xsettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Writes an XSETTINGS property: the header, then settings added one by one.
class Property {
public:
    // The header holds a byte-order byte (1 for big endian, 0 for little), three unused bytes,
    // serial 7 and a settings count of 0, 12 bytes in all. The count's offset, 8, is kept so
    // Counted can rewrite it.
    explicit Property(bool bigEndian) : big_(bigEndian) {
        bytes_ = {std::uint8_t(big_ ? 1 : 0), 0, 0, 0};
        Card32(7);  // serial
        countAt_ = bytes_.size();
        Card32(0);
    }
    Property& Integer(const std::string& name, std::uint32_t value) {
        Head(0, name);
        Card32(value);
        return Counted();
    }
    Property& String(const std::string& name, const std::string& value) {
        Head(1, name);
        Card32(std::uint32_t(value.size()));
        bytes_.insert(bytes_.end(), value.begin(), value.end());
        Pad(value.size());
        return Counted();
    }
    // Four 16-bit channels make 8 bytes, already a multiple of four, so a colour needs no padding.
    Property& Colour(const std::string& name) {
        Head(2, name);
        for (int i = 0; i < 4; ++i) Card16(0xFFFF);
        return Counted();
    }
    std::vector<std::uint8_t> bytes() const { return bytes_; }

private:
    void Card16(std::uint16_t v) {
        const std::uint8_t hi = std::uint8_t(v >> 8), lo = std::uint8_t(v);
        bytes_.insert(bytes_.end(), {big_ ? hi : lo, big_ ? lo : hi});
    }
    void Card32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(std::uint8_t(v >> (big_ ? 24 - 8 * i : 8 * i)));
    }
    // The padding brings n up to a multiple of four. For example, 13 gets 3 zero bytes and 12 gets
    // none; the outer % 4 stops a multiple of four from getting 4 zeros.
    void Pad(std::size_t n) { bytes_.insert(bytes_.end(), (4 - n % 4) % 4, 0); }
    void Head(std::uint8_t type, const std::string& name) {
        // Each setting starts with its type byte and an unused byte, then the name length as 16
        // bits, the padded name, and the last-change serial.
        bytes_.insert(bytes_.end(), {type, 0});
        Card16(std::uint16_t(name.size()));
        bytes_.insert(bytes_.end(), name.begin(), name.end());
        Pad(name.size());
        Card32(3);  // last change
    }
    // The whole count field is rewritten after each setting, so the header matches the settings at
    // every point in the chain.
    Property& Counted() {
        ++count_;
        for (int i = 0; i < 4; ++i)
            bytes_[countAt_ + std::size_t(i)] = std::uint8_t(count_ >> (big_ ? 24 - 8 * i : 8 * i));
        return *this;
    }
    bool big_;
    std::vector<std::uint8_t> bytes_;
    std::size_t countAt_ = 0;
    std::uint32_t count_ = 0;
};

TEST(XSettings, FindsAnIntegerAmongEveryKindInEitherByteOrder) {
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big endian" : "little endian");
        Property p(big);
        // Names of every padding (3, 4, 5 bytes), a string of odd length and a colour first.
        p.String("Net/ThemeName", "Adwaita-dark")
            .Colour("Gtk/Col")
            .Integer("Xft/DPI", 98304)
            .String("Gtk/FontName", "Cantarell 11")
            .Integer("Gtk/EnableAnimations", 0)
            .Integer("abc", 1);
        const auto bytes = p.bytes();
        EXPECT_EQ(platform::XSettingsInteger(bytes, "Gtk/EnableAnimations"), 0);
        EXPECT_EQ(platform::XSettingsInteger(bytes, "Xft/DPI"), 98304);
        EXPECT_EQ(platform::XSettingsInteger(bytes, "abc"), 1);
        // A name that exists but holds a string gives no integer.
        EXPECT_EQ(platform::XSettingsInteger(bytes, "Gtk/FontName"), std::nullopt);  // a string
        // A name that is only a prefix of a real setting's name does not match.
        EXPECT_EQ(platform::XSettingsInteger(bytes, "Gtk/EnableAnimation"), std::nullopt);
    }
}

TEST(XSettings, AShortOrDamagedListGivesNothing) {
    Property p(false);
    p.String("Net/ThemeName", "Adwaita").Integer("Gtk/EnableAnimations", 0);
    const auto whole = p.bytes();
    ASSERT_EQ(platform::XSettingsInteger(whole, "Gtk/EnableAnimations"), 0);
    // Cut anywhere before the value's last byte: never an answer read past the end.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        // Every prefix from 0 bytes up to one byte short of the whole is tried. Each one lacks at
        // least the last byte of the value.
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(n));
        EXPECT_EQ(platform::XSettingsInteger(cut, "Gtk/EnableAnimations"), std::nullopt);
    }
    struct Case {
        const char* label;
        std::size_t at;
        std::uint8_t value;
    };
    // Offset 12 is the first setting's type byte, just past the 12-byte header. The string's
    // length field begins after 4 head bytes, the 16-byte padded "Net/ThemeName" and the 4-byte
    // serial; its byte +3 is the most significant one in little endian, so the length 7 becomes
    // 0x40000007. Offset 8 is the count's low byte, raised from 2 to 3. Byte order 2 is neither 0
    // nor 1.
    const Case damaged[] = {
        {"an unknown byte order", 0, 2},
        {"an unknown type", 12, 9},
        {"a string longer than the list", 12 + 4 + 16 + 4 + 3, 0x40},
        {"more settings than there are", 8, 3},
    };
    for (const Case& c : damaged) {
        SCOPED_TRACE(c.label);
        auto bytes = whole;
        bytes[c.at] = c.value;
        EXPECT_EQ(platform::XSettingsInteger(bytes, "Gtk/EnableAnimations"), std::nullopt);
    }
}

}  // namespace
