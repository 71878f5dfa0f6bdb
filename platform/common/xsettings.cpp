// The XSETTINGS list: a byte order, a serial, a count, then each setting as its type, its
// name (padded to four bytes), its serial and its value (an integer; a string, padded; or a
// colour of four 16-bit parts). Every length is checked against what is left.
#include "platform/xsettings.h"

#include <cstddef>

namespace platform {
namespace {

class Reader {
public:
    Reader(std::span<const std::uint8_t> bytes, bool bigEndian) : bytes_(bytes), big_(bigEndian) {}
    bool Skip(std::size_t n) {
        if (n > bytes_.size() - at_) return false;
        at_ += n;
        return true;
    }
    bool Byte(std::uint8_t& v) {
        if (at_ >= bytes_.size()) return false;
        v = bytes_[at_++];
        return true;
    }
    bool Card16(std::uint16_t& v) {
        if (bytes_.size() - at_ < 2) return false;
        const std::uint8_t a = bytes_[at_], b = bytes_[at_ + 1];
        v = big_ ? std::uint16_t(a << 8 | b) : std::uint16_t(b << 8 | a);
        at_ += 2;
        return true;
    }
    bool Card32(std::uint32_t& v) {
        if (bytes_.size() - at_ < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint32_t byte = bytes_[at_ + std::size_t(big_ ? i : 3 - i)];
            v = v << 8 | byte;
        }
        at_ += 4;
        return true;
    }
    bool Text(std::size_t n, std::string_view& v) {
        if (n > bytes_.size() - at_) return false;
        v = std::string_view(reinterpret_cast<const char*>(bytes_.data() + at_), n);
        at_ += n;
        return true;
    }

private:
    std::span<const std::uint8_t> bytes_;
    bool big_;
    std::size_t at_ = 0;
};

std::size_t Padding(std::size_t n) {
    return (4 - n % 4) % 4;
}

}  // namespace

std::optional<std::int32_t> XSettingsInteger(std::span<const std::uint8_t> property,
                                             std::string_view name) {
    if (property.empty() || property[0] > 1) return std::nullopt;  // 0 little, 1 big endian
    Reader in(property, property[0] == 1);
    std::uint32_t serial = 0, count = 0;
    if (!in.Skip(4) || !in.Card32(serial) || !in.Card32(count)) return std::nullopt;
    std::optional<std::int32_t> found;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t type = 0;
        std::uint16_t nameLength = 0;
        std::string_view settingName;
        std::uint32_t lastChange = 0;
        if (!in.Byte(type) || !in.Skip(1) || !in.Card16(nameLength) ||
            !in.Text(nameLength, settingName) || !in.Skip(Padding(nameLength)) ||
            !in.Card32(lastChange))
            return std::nullopt;
        switch (type) {
            case 0: {  // integer
                std::uint32_t value = 0;
                if (!in.Card32(value)) return std::nullopt;
                if (settingName == name) found = static_cast<std::int32_t>(value);
                break;
            }
            case 1: {  // string
                std::uint32_t length = 0;
                if (!in.Card32(length) || !in.Skip(length) || !in.Skip(Padding(length)))
                    return std::nullopt;
                break;
            }
            case 2:  // colour: red, green, blue, alpha
                if (!in.Skip(8)) return std::nullopt;
                break;
            default:
                return std::nullopt;
        }
    }
    return found;
}

}  // namespace platform
