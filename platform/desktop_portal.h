// The desktop's settings as its portal (xdg-desktop-portal's org.freedesktop.portal.Settings
// on the session bus) tells them: where there is no XSETTINGS manager (Wayland) it is the
// only place a program can learn them.
#pragma once

#include <optional>

struct DBusMessage;

namespace platform {

// The boolean in a reply to Settings.Read or Settings.ReadOne: a variant holding the boolean,
// or (Read, as the portal answers it) a variant holding that variant. None for anything else:
// an error, a missing, extra or different value, or variants nested deeper.
std::optional<bool> PortalBoolean(DBusMessage* reply);

// Asks the session bus's portal for the boolean setting `key` of `group` (e.g.
// "org.gnome.desktop.interface", "enable-animations"), waiting at most `timeoutMs` in all.
// None without a session bus, when no portal runs (one is never started for this), or when
// it does not answer in time or answers anything but a boolean.
std::optional<bool> ReadPortalBoolean(const char* group, const char* key, int timeoutMs);

}  // namespace platform
