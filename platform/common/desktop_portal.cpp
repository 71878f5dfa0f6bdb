#include "platform/desktop_portal.h"

#include <dbus/dbus.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace platform {
namespace {

constexpr const char* kBus = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";

struct CloseConnection {
    void operator()(DBusConnection* c) const {
        dbus_connection_close(c);
        dbus_connection_unref(c);
    }
};
struct UnrefMessage {
    void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using Connection = std::unique_ptr<DBusConnection, CloseConnection>;
using Message = std::unique_ptr<DBusMessage, UnrefMessage>;

// Where the session bus listens. libdbus's own look-up would start a bus of its own
// (autolaunch) when there is none, which takes seconds and leaves a daemon behind: a bus is
// used only where the session says where one is.
std::string SessionBusAddress() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return {};
    const std::string socket = std::string(runtime) + "/bus";
    struct stat st {};
    if (stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return {};
    char* escaped = dbus_address_escape_value(socket.c_str());
    if (!escaped) return {};
    std::string address = std::string("unix:path=") + escaped;
    dbus_free(escaped);
    return address;
}

// One call and its reply within the time left; the reply, an error reply included, or none
// when nothing came in time.
class Caller {
public:
    Caller(DBusConnection* connection, int timeoutMs)
        : connection_(connection),
          deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs)) {}

    Message Call(DBusMessage* call, std::string* errorName = nullptr) {
        const Message owned(call);
        if (!call) return nullptr;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline_ - std::chrono::steady_clock::now());
        if (left.count() <= 0) return nullptr;
        DBusError error;
        dbus_error_init(&error);
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(
            connection_, call, int(std::min<long long>(left.count(), 60000)), &error);
        if (dbus_error_is_set(&error)) {
            if (errorName && error.name) *errorName = error.name;
            dbus_error_free(&error);
        }
        return Message(reply);
    }

private:
    DBusConnection* connection_;
    std::chrono::steady_clock::time_point deadline_;
};

DBusMessage* SettingsCall(const char* method, const char* group, const char* key) {
    DBusMessage* call = dbus_message_new_method_call(kPortal, kPortalPath, kSettings, method);
    if (call && !dbus_message_append_args(call, DBUS_TYPE_STRING, &group, DBUS_TYPE_STRING,
                                          &key, DBUS_TYPE_INVALID)) {
        dbus_message_unref(call);
        return nullptr;
    }
    return call;
}

}  // namespace

std::optional<bool> PortalBoolean(DBusMessage* reply) {
    if (!reply || dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN ||
        !dbus_message_has_signature(reply, "v"))
        return std::nullopt;
    DBusMessageIter value;
    if (!dbus_message_iter_init(reply, &value)) return std::nullopt;
    // Read wraps the setting's variant in another; ReadOne does not.
    for (int wraps = 0; dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_VARIANT; ++wraps) {
        if (wraps == 2) return std::nullopt;
        DBusMessageIter inner;
        dbus_message_iter_recurse(&value, &inner);
        value = inner;
    }
    if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_BOOLEAN) return std::nullopt;
    dbus_bool_t flag = FALSE;
    dbus_message_iter_get_basic(&value, &flag);
    return flag != FALSE;
}

std::optional<bool> ReadPortalBoolean(const char* group, const char* key, int timeoutMs) {
    const std::string address = SessionBusAddress();
    if (address.empty()) return std::nullopt;
    DBusError error;
    dbus_error_init(&error);
    const Connection connection(dbus_connection_open_private(address.c_str(), &error));
    dbus_error_free(&error);
    if (!connection) return std::nullopt;
    dbus_connection_set_exit_on_disconnect(connection.get(), FALSE);
    Caller caller(connection.get(), timeoutMs);

    // Hello by hand rather than dbus_bus_register, which would wait up to 25 s on a bus that
    // does not answer.
    const Message hello =
        caller.Call(dbus_message_new_method_call(kBus, kBusPath, kBus, "Hello"));
    const char* unique = nullptr;
    if (!hello || dbus_message_get_type(hello.get()) != DBUS_MESSAGE_TYPE_METHOD_RETURN ||
        !dbus_message_get_args(hello.get(), nullptr, DBUS_TYPE_STRING, &unique,
                               DBUS_TYPE_INVALID) ||
        !dbus_bus_set_unique_name(connection.get(), unique))
        return std::nullopt;

    // A portal that does not run is not started: activating it can take seconds, and a
    // desktop that has one keeps it running.
    DBusMessage* hasOwner = dbus_message_new_method_call(kBus, kBusPath, kBus, "NameHasOwner");
    if (hasOwner && !dbus_message_append_args(hasOwner, DBUS_TYPE_STRING, &kPortal,
                                              DBUS_TYPE_INVALID)) {
        dbus_message_unref(hasOwner);
        hasOwner = nullptr;
    }
    const Message owned = caller.Call(hasOwner);
    dbus_bool_t runs = FALSE;
    if (!owned || dbus_message_get_type(owned.get()) != DBUS_MESSAGE_TYPE_METHOD_RETURN ||
        !dbus_message_get_args(owned.get(), nullptr, DBUS_TYPE_BOOLEAN, &runs,
                               DBUS_TYPE_INVALID) ||
        !runs)
        return std::nullopt;

    // Read is what every portal offers so far; a later one may keep only ReadOne.
    std::string errorName;
    Message reply = caller.Call(SettingsCall("Read", group, key), &errorName);
    if (!reply && errorName == DBUS_ERROR_UNKNOWN_METHOD)
        reply = caller.Call(SettingsCall("ReadOne", group, key));
    return PortalBoolean(reply.get());
}

}  // namespace platform
