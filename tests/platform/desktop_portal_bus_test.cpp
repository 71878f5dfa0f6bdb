// The portal client on a real session bus (dbus-daemon) where a service of the test's own
// holds the portal's name: it answers as xdg-desktop-portal does, as a portal that knows only
// the newer ReadOne, or not at all. The real portal is played in the real-window check.
#include "platform/desktop_portal.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/scratch_folder.h"

namespace {

enum class Portal { ReadAnswers, OnlyReadOne, Silent };

// A private dbus-daemon, its address the session bus's for the test's time.
class SessionBus : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string config = folder_.Slash() + "bus.conf";
        std::ofstream(config)
            << "<busconfig><type>session</type><listen>unix:dir=" << folder_.Path().string()
            << "</listen><policy context=\"default\">"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        const std::string command =
            "dbus-daemon --config-file=" + config + " --fork --print-address=1 --print-pid=1";
        FILE* out = popen(command.c_str(), "r");
        ASSERT_NE(out, nullptr);
        char line[512] = {};
        if (std::fgets(line, sizeof line, out)) address_ = line;
        if (std::fgets(line, sizeof line, out)) pid_ = std::atoi(line);
        pclose(out);
        while (!address_.empty() && (address_.back() == '\n')) address_.pop_back();
        ASSERT_FALSE(address_.empty()) << "dbus-daemon did not start (scripts/setup.sh installs it)";
        ASSERT_GT(pid_, 0);
        Remember("DBUS_SESSION_BUS_ADDRESS", address_.c_str());
    }
    void TearDown() override {
        StopPortal();
        if (pid_ > 0) kill(pid_, SIGTERM);
        for (auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    // Sets (or with null, unsets) a variable until the test ends.
    void Remember(const char* name, const char* value) {
        const char* old = getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }

    // Takes the portal's name and answers enable-animations = `value` as `how` says.
    void StartPortal(Portal how, bool value) {
        DBusError error;
        dbus_error_init(&error);
        service_ = dbus_connection_open_private(address_.c_str(), &error);
        ASSERT_NE(service_, nullptr) << error.message;
        ASSERT_TRUE(dbus_bus_register(service_, &error)) << error.message;
        ASSERT_EQ(dbus_bus_request_name(service_, "org.freedesktop.portal.Desktop",
                                        DBUS_NAME_FLAG_DO_NOT_QUEUE, &error),
                  DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER);
        how_ = how;
        value_ = value;
        dbus_connection_add_filter(service_, &SessionBus::Answer, this, nullptr);
        // A silent portal holds its name and reads nothing.
        if (how == Portal::Silent) return;
        serving_ = std::thread([this] {
            while (!stop_ && dbus_connection_read_write_dispatch(service_, 20)) {
            }
        });
    }
    void StopPortal() {
        stop_ = true;
        if (serving_.joinable()) serving_.join();
        stop_ = false;
        if (service_) {
            dbus_connection_close(service_);
            dbus_connection_unref(service_);
            service_ = nullptr;
        }
    }

    ScratchFolder folder_{"portal-bus"};
    std::string address_;

private:
    static DBusHandlerResult Answer(DBusConnection* c, DBusMessage* m, void* data) {
        auto* self = static_cast<SessionBus*>(data);
        const bool read = dbus_message_is_method_call(m, "org.freedesktop.portal.Settings", "Read");
        const bool readOne =
            dbus_message_is_method_call(m, "org.freedesktop.portal.Settings", "ReadOne");
        if (!read && !readOne) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        const char* group = nullptr;
        const char* key = nullptr;
        DBusMessage* reply = nullptr;
        if (read && self->how_ == Portal::OnlyReadOne) {
            reply = dbus_message_new_error(m, DBUS_ERROR_UNKNOWN_METHOD, "No such method");
        } else if (!dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &group,
                                          DBUS_TYPE_STRING, &key, DBUS_TYPE_INVALID) ||
                   std::string(group) != "org.gnome.desktop.interface" ||
                   std::string(key) != "enable-animations") {
            reply = dbus_message_new_error(m, "org.freedesktop.portal.Error.NotFound",
                                           "Requested setting not found");
        } else {
            // Read wraps the value's variant in another, as xdg-desktop-portal does.
            reply = dbus_message_new_method_return(m);
            DBusMessageIter args, outer, inner;
            dbus_message_iter_init_append(reply, &args);
            dbus_bool_t flag = self->value_ ? TRUE : FALSE;
            dbus_message_iter_open_container(&args, DBUS_TYPE_VARIANT, read ? "v" : "b", &outer);
            if (read) {
                dbus_message_iter_open_container(&outer, DBUS_TYPE_VARIANT, "b", &inner);
                dbus_message_iter_append_basic(&inner, DBUS_TYPE_BOOLEAN, &flag);
                dbus_message_iter_close_container(&outer, &inner);
            } else {
                dbus_message_iter_append_basic(&outer, DBUS_TYPE_BOOLEAN, &flag);
            }
            dbus_message_iter_close_container(&args, &outer);
        }
        dbus_connection_send(c, reply, nullptr);
        dbus_message_unref(reply);
        return DBUS_HANDLER_RESULT_HANDLED;
    }

    int pid_ = 0;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
    DBusConnection* service_ = nullptr;
    std::thread serving_;
    std::atomic<bool> stop_{false};
    Portal how_ = Portal::ReadAnswers;
    bool value_ = false;
};

// The game's question with its time-out; a loaded machine gets a long one where the answer,
// not the time, is checked.
std::optional<bool> Animations(int timeoutMs = 250) {
    return platform::ReadPortalBoolean("org.gnome.desktop.interface", "enable-animations",
                                       timeoutMs);
}
constexpr int kAnswerLimitMs = 20000;

TEST_F(SessionBus, TheSettingFromAPortalOfEitherAge) {
    struct Case {
        const char* label;
        Portal how;
        bool value;
    };
    for (const Case& c : {Case{"Read, off", Portal::ReadAnswers, false},
                          Case{"Read, on", Portal::ReadAnswers, true},
                          Case{"only ReadOne, off", Portal::OnlyReadOne, false}}) {
        SCOPED_TRACE(c.label);
        StartPortal(c.how, c.value);
        EXPECT_EQ(Animations(kAnswerLimitMs), std::optional<bool>(c.value));
        EXPECT_EQ(platform::ReadPortalBoolean("org.gnome.desktop.interface", "no-such-key",
                                              kAnswerLimitMs),
                  std::nullopt);
        StopPortal();
    }
}

// Nothing to ask, or no answer: nothing, and soon. A portal that hangs costs the time-out.
TEST_F(SessionBus, NoPortalNoBusOrASilentOneGiveNothingWithinTheTimeOut) {
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    EXPECT_EQ(Animations(), std::nullopt) << "no portal on the bus";
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));

    StartPortal(Portal::Silent, false);
    start = Clock::now();
    EXPECT_EQ(Animations(), std::nullopt) << "a portal that does not answer";
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    EXPECT_LT(waited, std::chrono::seconds(3));

    // No address and no bus socket in the runtime folder: no bus is started for the question.
    Remember("DBUS_SESSION_BUS_ADDRESS", nullptr);
    Remember("XDG_RUNTIME_DIR", folder_.Path().c_str());
    start = Clock::now();
    EXPECT_EQ(Animations(), std::nullopt) << "no session bus";
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
