// Replies as the settings portal sends them, and the malformed ones a broken or hostile
// service on the session bus could send instead. Each is written out and read back as bytes,
// as it would come from the bus.
#include "platform/desktop_portal.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

using Message = std::unique_ptr<DBusMessage, decltype(&dbus_message_unref)>;

// A reply to a Settings.Read call, its arguments written by `write`, after a trip through
// the wire format.
Message Reply(const std::function<void(DBusMessageIter&)>& write,
              int type = DBUS_MESSAGE_TYPE_METHOD_RETURN) {
    Message call(dbus_message_new_method_call("org.freedesktop.portal.Desktop",
                                              "/org/freedesktop/portal/desktop",
                                              "org.freedesktop.portal.Settings", "Read"),
                 &dbus_message_unref);
    // The call gets a serial because the reply is built from it: dbus_message_new_method_return
    // and dbus_message_new_error copy the call's serial into the reply as the serial it answers.
    dbus_message_set_serial(call.get(), 7);
    // `type` picks the message kind. An error reply gets the NotFound name, and `write` still
    // fills its body, so a well-formed value inside an error can be shown to be refused.
    Message reply(type == DBUS_MESSAGE_TYPE_ERROR
                      ? dbus_message_new_error(call.get(), "org.freedesktop.portal.Error.NotFound",
                                               "no such setting")
                      : dbus_message_new_method_return(call.get()),
                  &dbus_message_unref);
    DBusMessageIter args;
    dbus_message_iter_init_append(reply.get(), &args);
    // `write` appends straight into the reply's body, so whatever it writes becomes the reply's
    // top-level arguments.
    write(args);
    // The reply's own serial is set before marshalling, so the bytes form a whole message like one
    // read off the bus.
    dbus_message_set_serial(reply.get(), 8);
    char* bytes = nullptr;
    int length = 0;
    // The message goes to wire bytes and is parsed back, so the tested reply has passed libdbus's
    // own validation. Failures here are expectations, not asserts; a null result is caught by each
    // caller's ASSERT_TRUE(reply).
    EXPECT_TRUE(dbus_message_marshal(reply.get(), &bytes, &length));
    DBusError error;
    dbus_error_init(&error);
    Message read(dbus_message_demarshal(bytes, length, &error), &dbus_message_unref);
    // Bytes allocated by dbus_message_marshal are released with dbus_free.
    dbus_free(bytes);
    EXPECT_FALSE(dbus_error_is_set(&error)) << error.message;
    dbus_error_free(&error);
    return read;
}

void Boolean(DBusMessageIter& at, bool value) {
    // libdbus takes a boolean as a dbus_bool_t, not a C++ bool, hence the conversion.
    dbus_bool_t v = value ? TRUE : FALSE;
    dbus_message_iter_append_basic(&at, DBUS_TYPE_BOOLEAN, &v);
}

// `depth` variants around `inner`, whose signature is `signature`.
void Wrapped(DBusMessageIter& at, int depth, const char* signature,
             const std::function<void(DBusMessageIter&)>& inner) {
    // At depth 0 the value is written bare. For example, depth 2 with "b" gives a variant of
    // signature "v" holding a variant of signature "b" holding the boolean: the shape Read
    // returns.
    if (depth == 0) return inner(at);
    // Each variant's contents are the next variant, down to the value itself.
    DBusMessageIter sub;
    // Only the innermost variant names the value's own signature; each outer one holds another
    // variant.
    dbus_message_iter_open_container(&at, DBUS_TYPE_VARIANT, depth == 1 ? signature : "v", &sub);
    Wrapped(sub, depth - 1, signature, inner);
    dbus_message_iter_close_container(&at, &sub);
}

TEST(PortalBoolean, TheSettingsValueInOneOrTwoVariants) {
    struct Case {
        const char* label;
        int depth;
        bool value;
    };
    const Case cases[] = {
        {"Read's variant in a variant, off", 2, false},
        {"Read's variant in a variant, on", 2, true},
        {"ReadOne's single variant, off", 1, false},
        {"ReadOne's single variant, on", 1, true},
    };
    // Depth 2 is Read's double wrapping and depth 1 is ReadOne's single variant; PortalBoolean
    // must accept both with either value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Message reply =
            Reply([&](DBusMessageIter& at) { Wrapped(at, c.depth, "b", [&](auto& v) { Boolean(v, c.value); }); });
        ASSERT_TRUE(reply);
        EXPECT_EQ(platform::PortalBoolean(reply.get()), std::optional<bool>(c.value));
    }
}

TEST(PortalBoolean, AnythingElseGivesNothing) {
    const auto string = [](DBusMessageIter& at) {
        const char* text = "false";
        dbus_message_iter_append_basic(&at, DBUS_TYPE_STRING, &text);
    };
    const auto integer = [](DBusMessageIter& at) {
        dbus_int32_t zero = 0;
        dbus_message_iter_append_basic(&at, DBUS_TYPE_INT32, &zero);
    };
    const auto off = [](DBusMessageIter& at) { Boolean(at, false); };
    struct Case {
        const char* label;
        std::function<void(DBusMessageIter&)> write;
        int type = DBUS_MESSAGE_TYPE_METHOD_RETURN;
    };
    // Each case is refused for its own reason: no value, no variant, one variant too many, a type
    // other than boolean with no conversion from "false" or 0, a trailing extra argument, an array
    // instead of a variant, or a correct body in an error reply.
    const Case cases[] = {
        {"no value", [](DBusMessageIter&) {}},
        {"a bare boolean", off},
        {"three variants deep", [&](DBusMessageIter& at) { Wrapped(at, 3, "b", off); }},
        {"a string saying false", [&](DBusMessageIter& at) { Wrapped(at, 2, "s", string); }},
        {"the number 0", [&](DBusMessageIter& at) { Wrapped(at, 2, "i", integer); }},
        {"a second value after it",
         [&](DBusMessageIter& at) {
             Wrapped(at, 2, "b", off);
             Boolean(at, false);
         }},
        {"an empty variant list",
         [](DBusMessageIter& at) {
             DBusMessageIter list;
             dbus_message_iter_open_container(&at, DBUS_TYPE_ARRAY, "v", &list);
             dbus_message_iter_close_container(&at, &list);
         }},
        {"an error reply", [&](DBusMessageIter& at) { Wrapped(at, 2, "b", off); },
         DBUS_MESSAGE_TYPE_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Message reply = Reply(c.write, c.type);
        ASSERT_TRUE(reply);
        EXPECT_EQ(platform::PortalBoolean(reply.get()), std::nullopt);
    }
    // A null message also gives nothing rather than being read.
    EXPECT_EQ(platform::PortalBoolean(nullptr), std::nullopt);
}

}  // namespace
