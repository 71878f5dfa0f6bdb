// The desktop settings an XSETTINGS manager (GNOME's, xsettingsd) publishes on X11: the
// binary value of the `_XSETTINGS_SETTINGS` property on the manager's window.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace platform {

// The integer setting `name` (e.g. "Gtk/EnableAnimations") in the property's bytes; none when
// it is not there, is not an integer, or the bytes are not a whole settings list (a short or
// damaged property gives nothing, never a guess).
std::optional<std::int32_t> XSettingsInteger(std::span<const std::uint8_t> property,
                                             std::string_view name);

}  // namespace platform
