/*
 * Works out whether the desktop wants a light or a dark look from two environment variables and
 * the settings portal, which is called over a session bus connection private to the process.
 * Current passes the variables and a portal value the caller already holds to Choose, so it makes
 * no bus call itself. That value comes from ReadPortalColorScheme, which blocks, or from the
 * callback given to WatchPortalColorScheme. Both share the one connection that Bus opens under
 * sMutex, and both decode what the portal sends through ValueOf.
 */
#include "DesktopAppearance.h"

#include <gio/gio.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "GLibLoop.h"

namespace DesktopAppearance {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";
constexpr int kReadTimeoutMs = 1000;

bool EndsWith(const char* text, const char* end) {
  size_t length = std::strlen(text), endLength = std::strlen(end);
  // The length test comes first so that the pointer never starts before the text. For
  // "Adwaita:dark" and ":dark" the comparison starts at 12 - 5 = 7.
  return length >= endLength && std::strcmp(text + length - endLength, end) == 0;
}

// The session bus's address as the environment gives it; empty when it names
// none (GDBus would otherwise try to start a bus of its own).
std::string SessionBusAddress() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
    return address;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    std::string socket = std::string(runtime) + "/bus";
    if (g_file_test(socket.c_str(), G_FILE_TEST_EXISTS)) {
      // Characters with a meaning in a D-Bus address, such as a comma or a semicolon, have to be
      // escaped or the path would be cut there. "/run/user/1000/bus" passes through unchanged.
      gchar* escaped = g_dbus_address_escape_value(socket.c_str());
      std::string address = std::string("unix:path=") + escaped;
      g_free(escaped);
      return address;
    }
  }
  return std::string();
}

std::mutex sMutex;  // guards sBus
// Never released once set, so code that got it from Bus may use it without holding sMutex.
GDBusConnection* sBus = nullptr;

// The process's own connection to the session bus, opened on first use and
// kept; null when there is none (asked again at the next use).
GDBusConnection* Bus() {
  // Held while the connection is opened, so that two first callers can't open one each; the second
  // waits and gets the same one.
  std::lock_guard<std::mutex> lock(sMutex);
  if (sBus)
    return sBus;
  std::string address = SessionBusAddress();
  if (address.empty())
    return nullptr;
  GError* error = nullptr;
  // MESSAGE_BUS_CONNECTION makes GDBus register with the bus, without which calls to a named
  // service such as the portal can't be routed.
  sBus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (error)
    g_error_free(error);
  if (sBus)
    g_dbus_connection_set_exit_on_close(sBus, FALSE);
  return sBus;
}

// The setting's value from what the portal sent: a uint32, possibly inside
// variants (Read wraps the value in one variant more than it says).
int32 ValueOf(GVariant* value) {
  GVariant* held = g_variant_ref(value);
  // Peels variants until something else is left. A reply to Read holding <<uint32 1>> arrives here
  // as <uint32 1> and takes one turn; a bare uint32 takes none. Each inner value is a new
  // reference, taken before the outer one is dropped.
  while (g_variant_is_of_type(held, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(held);
    g_variant_unref(held);
    held = inner;
  }
  int32 result = kNoPreference;
  if (g_variant_is_of_type(held, G_VARIANT_TYPE_UINT32)) {
    guint32 v = g_variant_get_uint32(held);
    // Values outside the two known preferences, and types other than uint32, count as no
    // preference, so callers see only 0, 1 or 2 from here.
    result = v == kPreferDark || v == kPreferLight ? static_cast<int32>(v) : kNoPreference;
  }
  g_variant_unref(held);
  return result;
}

// The answer of Read: "(v)".
int32 ValueOfReply(GVariant* reply) {
  // A failed call has no reply, and that alone gives kNoPortal; a reply that can't be understood
  // gives kNoPreference.
  if (!reply)
    return kNoPortal;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  int32 result = ValueOf(value);
  g_variant_unref(value);
  return result;
}

// Returns a floating reference that the D-Bus call takes over, so each call needs a fresh one and
// nobody unrefs it.
GVariant* ReadArguments() { return g_variant_new("(ss)", kNamespace, kKey); }

}  // namespace

// The first test that matches wins. ("light", 1, "Adwaita:dark") is light, (null, 0,
// "Adwaita:dark") is dark. Other spellings such as "Dark" count as unset, and kNoPortal and
// kNoPreference both fall through to the theme.
Scheme Choose(const char* morvaneScheme, int32 portal, const char* gtkTheme) {
  if (morvaneScheme && std::strcmp(morvaneScheme, "dark") == 0)
    return Scheme::kDark;
  if (morvaneScheme && std::strcmp(morvaneScheme, "light") == 0)
    return Scheme::kLight;
  if (portal == kPreferDark)
    return Scheme::kDark;
  if (portal == kPreferLight)
    return Scheme::kLight;
  if (gtkTheme && EndsWith(gtkTheme, ":dark"))
    return Scheme::kDark;
  return Scheme::kLight;
}

// Accepts exactly the two words that Choose does; the two have to change together.
bool Overridden() {
  const char* scheme = std::getenv("MORVANE_COLOR_SCHEME");
  return scheme && (std::strcmp(scheme, "dark") == 0 || std::strcmp(scheme, "light") == 0);
}

Scheme Current(int32 portal) {
  return Choose(std::getenv("MORVANE_COLOR_SCHEME"), portal, std::getenv("GTK_THEME"));
}

int32 ReadPortalColorScheme() {
  GDBusConnection* bus = Bus();
  if (!bus)
    return kNoPortal;
  GError* error = nullptr;
  // Asking for the reply type "(v)" turns a reply of another shape into an error, so ValueOfReply
  // may unpack it without a check.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kPortal, kPortalPath, kSettings, "Read", ReadArguments(), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, kReadTimeoutMs, nullptr, &error);
  if (error)
    g_error_free(error);
  int32 value = ValueOfReply(reply);
  if (reply)
    g_variant_unref(reply);
  return value;
}

bool WatchPortalColorScheme(std::function<void(int32)> changed) {
  GDBusConnection* bus = Bus();
  if (!bus)
    return false;
  // Kept for the life of the process, as the subscription is.
  auto* callback = new std::function<void(int32)>(std::move(changed));
  // Subscribed from the loop's thread, so that the signal is delivered there.
  GLibLoop::Run([bus, callback] {
    // Subscribed before the value is read, so a change made between the two isn't missed. The
    // namespace is matched against the signal's first argument, which keeps other namespaces'
    // changes out.
    g_dbus_connection_signal_subscribe(
        bus, kPortal, kSettings, "SettingChanged", kPortalPath, kNamespace,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
           GVariant* parameters, gpointer data) {
          // A signal's parameters aren't checked by GDBus against an expected type, and
          // g_variant_get needs an exact match.
          if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)")))
            return;
          const gchar* ns = nullptr;
          const gchar* key = nullptr;
          GVariant* value = nullptr;
          // The "&s" strings point into parameters and mustn't be freed; the value is a reference
          // of its own and is released below.
          g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
          // Other settings of the same namespace arrive here too, so the key has to be compared.
          if (std::strcmp(ns, kNamespace) == 0 && std::strcmp(key, kKey) == 0)
            (*static_cast<std::function<void(int32)>*>(data))(ValueOf(value));
          g_variant_unref(value);
        },
        callback, nullptr);
    // Timeout -1 means GDBus's default rather than kReadTimeoutMs; the call is asynchronous, so
    // waiting holds up nobody.
    g_dbus_connection_call(
        bus, kPortal, kPortalPath, kSettings, "Read", ReadArguments(), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          GVariant* reply =
              g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
          // When the read fails, the callback isn't called at all, so it never gets kNoPortal from
          // here.
          if (!reply)
            return;
          (*static_cast<std::function<void(int32)>*>(data))(ValueOfReply(reply));
          g_variant_unref(reply);
        },
        callback);
  });
  return true;
}

}  // namespace DesktopAppearance
