// Warnings of the GUI libraries fail the test during which they are printed.
// The handler is GLib's default log handler (g_log_set_default_handler): GTK
// and the libraries under it log their warnings and failed assertions
// (g_return_if_fail) through g_log with no handler of their own, so all of
// them come here. GLib allows only one writer function, and wxWidgets
// installs its own when it needs to filter, so the harness takes the
// handler before the writer instead.

#include <dlfcn.h>

#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/gui/Gtk.h"

namespace zxtest::gtk {

namespace {

// GLogLevelFlags.
constexpr int levelError = 1 << 2;
constexpr int levelCritical = 1 << 3;
constexpr int levelWarning = 1 << 4;

using LogFunc = void (*)(const char* domain, int level, const char* message, void* data);

LogFunc defaultHandler = nullptr;
std::atomic<int> outside{0};

const char* levelName(int level)
{
    if (level & levelError)
        return "ERROR";
    if (level & levelCritical)
        return "CRITICAL";
    return "WARNING";
}

void onMessage(const char* domain, int level, const char* message, void* data)
{
    // Printed as always, so that the line stands in the test's output.
    defaultHandler(domain, level, message, data);
    if (!(level & (levelError | levelCritical | levelWarning)))
        return;
    const std::string line = std::string(domain ? domain : "GLib") + "-" + levelName(level) + ": " +
                             (message ? message : "");
    if (::testing::UnitTest::GetInstance()->current_test_info())
        ADD_FAILURE() << "the GUI libraries complained: " << line;
    else
        outside++;
}

}  // namespace

void failOnMessages()
{
    defaultHandler = reinterpret_cast<LogFunc>(dlsym(RTLD_DEFAULT, "g_log_default_handler"));
    auto setDefault = reinterpret_cast<LogFunc (*)(LogFunc, void*)>(dlsym(RTLD_DEFAULT, "g_log_set_default_handler"));
    if (!defaultHandler || !setDefault) {
        ADD_FAILURE() << "GLib's log functions are missing: GTK's warnings cannot be caught";
        return;
    }
    setDefault(onMessage, nullptr);
}

int messagesOutsideTests() { return outside.load(); }

}  // namespace zxtest::gtk
