/*
 * Opens the accessibility bus and answers for the application and its windows there. Connect
 * starts a chain of asynchronous calls, each callback starting the next, that ends when the
 * registry has answered Embed; a failure along the chain goes through Fail. After that GDBus
 * brings calls and property reads to MethodCall and GetProperty: the root is answered from the
 * tables here, other nodes through a Node that holds the window's lock. Deliver runs the other
 * way, updating the window table and the focus from events and sending signals. Except for the
 * atomic sConnected, the shared state has no lock and belongs to the GLib thread.
 */
#include "AtspiServer.h"

#include <gio/gio.h>

#include <atomic>
#include <cstring>

#include "AtspiDefs.h"
#include "AtspiNode.h"

namespace atspi {
namespace {

bool Is(const char* text, const char* name) { return std::strcmp(text, name) == 0; }

// Made by kWindowShown and dropped by kWindowGone. Role, states and title are copies that
// kWindowState refreshes, so they can be told without the window's lock.
struct WindowEntry {
  int32 id = 0;
  BMessenger messenger;
  bool busy = false;  // the last lock timed out
  // What the window's last events said it is.
  access_role role = B_ACCESS_FRAME;
  uint32 states = 0;
  std::string title;
};

// The state of the GLib thread.
std::atomic<bool> sConnected{false};
std::string sApplicationName;
std::function<void()> sFailed;
GCancellable* sCancel = nullptr;
GDBusConnection* sBus = nullptr;
// Registration ids; 0 means not registered, which is what Disconnect tests.
guint sSubtree = 0;
guint sCacheObject = 0;
// The root's Parent: these defaults stand until the registry's answer to Embed replaces them.
std::string sDesktopName = kRegistryName;
std::string sDesktopPath = kRoot;
// Assigned from outside, by setting the root's Id property, and only read back here.
int32 sApplicationId = 0;
// In the order shown; a window's place here is its child index under the root.
std::vector<WindowEntry> sWindows;
// The focus last announced and its window, kept so that repeats and late unfocus events can be
// dropped.
std::string sFocusPath;
int32 sFocusWindow = 0;

const char* UniqueName() { return sBus ? g_dbus_connection_get_unique_name(sBus) : ""; }

// The pointer is into sWindows, so it holds only until a window is added or removed.
WindowEntry* FindWindow(int32 id) {
  for (WindowEntry& e : sWindows)
    if (e.id == id)
      return &e;
  return nullptr;
}

// Places shift when a window goes: with ids 7, 9, 12, window 9 has index 1, and 0 once 7 is gone.
// -1 if unknown.
int32 WindowIndex(int32 id) {
  for (size_t i = 0; i < sWindows.size(); i++)
    if (sWindows[i].id == id)
      return static_cast<int32>(i);
  return -1;
}

// A window's own node is written with the view id equal to the window id; BusyWindow tests for the
// same form.
std::string WindowPath(int32 id) {
  NodeName name;
  name.window = name.view = id;
  return PathOf(name);
}

// What a busy window still answers about itself, as its last events left it;
// null for what needs the window.
const WindowEntry* BusyWindow(const NodeName& name, const char* interface) {
  // Only the window itself qualifies, not a view or part in it, and only for the Accessible
  // interface.
  if (name.view != name.window || name.part != 0 || !Is(interface, kAccessible))
    return nullptr;
  return FindWindow(name.window);
}

// Null for anything that needs the views, such as GetChildren; the caller then returns the Node's
// error instead.
GVariant* BusyWindowCall(const WindowEntry& w, const char* method) {
  if (Is(method, "GetRole"))
    return g_variant_new("(u)", RoleNumber(w.role));
  if (Is(method, "GetRoleName") || Is(method, "GetLocalizedRoleName"))
    return g_variant_new("(s)", RoleName(w.role));
  if (Is(method, "GetState"))
    return StateReply(w.states);
  if (Is(method, "GetIndexInParent"))
    return g_variant_new("(i)", WindowIndex(w.id));
  // A null builder stands for an empty array in g_variant_new.
  if (Is(method, "GetRelationSet"))
    return g_variant_new("(a(ua(so)))", nullptr);
  if (Is(method, "GetAttributes"))
    return g_variant_new("(a{ss})", nullptr);
  // Method replies must be tuples, so the reference is wrapped; as a property, in
  // BusyWindowProperty, it goes out bare.
  if (Is(method, "GetApplication"))
    return g_variant_new("(@(so))", Ref(kRoot));
  if (Is(method, "GetInterfaces")) {
    static const char* const kWindowInterfaces[] = {kAccessible, kComponent, nullptr};
    return g_variant_new("(^as)", kWindowInterfaces);
  }
  return nullptr;
}

GVariant* BusyWindowProperty(const WindowEntry& w, const char* property) {
  if (Is(property, "Name"))
    return g_variant_new_string(w.title.c_str());
  if (Is(property, "Description") || Is(property, "AccessibleId"))
    return g_variant_new_string("");
  if (Is(property, "Parent"))
    return Ref(kRoot);
  return nullptr;
}

// --- the application -----------------------------------------------------------

GVariant* RootProperty(const char* property) {
  if (Is(property, "Name"))
    return g_variant_new_string(sApplicationName.c_str());
  if (Is(property, "Description") || Is(property, "AccessibleId"))
    return g_variant_new_string("");
  // Not Ref(), which would put our own bus name before the path: the desktop lives on the
  // registry's connection.
  if (Is(property, "Parent"))
    return g_variant_new("(so)", sDesktopName.c_str(), sDesktopPath.c_str());
  if (Is(property, "ChildCount"))
    return g_variant_new_int32(static_cast<int32>(sWindows.size()));
  if (Is(property, "Locale"))
    return g_variant_new_string(Locale());
  if (Is(property, "ToolkitName"))
    return g_variant_new_string("Morvane kit");
  if (Is(property, "Version"))
    return g_variant_new_string("1.0");
  if (Is(property, "AtspiVersion"))
    return g_variant_new_string("2.1");
  if (Is(property, "Id"))
    return g_variant_new_int32(sApplicationId);
  return nullptr;
}

// Answered from sWindows and constants, so no window is locked and a busy one cannot delay it.
GVariant* RootCall(const char* method, GVariant* parameters) {
  if (Is(method, "GetChildAtIndex")) {
    int32 index = 0;
    g_variant_get(parameters, "(i)", &index);
    // Out of range is answered with the null reference, not an error: with two windows, -1 and 2
    // both give it. The sign is tested before the cast to size_t, which would make -1 a huge
    // index.
    if (index < 0 || index >= static_cast<int32>(sWindows.size()))
      return g_variant_new("(@(so))", NullRef());
    return g_variant_new("(@(so))", Ref(WindowPath(sWindows[static_cast<size_t>(index)].id)));
  }
  if (Is(method, "GetChildren")) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a(so)"));
    for (const WindowEntry& e : sWindows)
      g_variant_builder_add_value(&b, Ref(WindowPath(e.id)));
    // Takes over the builder's contents, so the builder needs no clearing.
    return g_variant_new("(a(so))", &b);
  }
  if (Is(method, "GetIndexInParent"))
    return g_variant_new("(i)", -1);
  if (Is(method, "GetRelationSet"))
    return g_variant_new("(a(ua(so)))", nullptr);
  if (Is(method, "GetRole"))
    return g_variant_new("(u)", kApplicationRole);
  if (Is(method, "GetRoleName") || Is(method, "GetLocalizedRoleName"))
    return g_variant_new("(s)", "application");
  if (Is(method, "GetState"))
    return StateReply(0);
  if (Is(method, "GetAttributes"))
    return g_variant_new("(a{ss})", nullptr);
  if (Is(method, "GetApplication"))
    return g_variant_new("(@(so))", Ref(kRoot));
  if (Is(method, "GetInterfaces")) {
    static const char* const kRootInterfaces[] = {kAccessible, kApplication, nullptr};
    return g_variant_new("(^as)", kRootInterfaces);
  }
  if (Is(method, "GetLocale"))
    return g_variant_new("(s)", Locale());
  return nullptr;
}

// --- dispatch ---------------------------------------------------------------------

void ReturnError(GDBusMethodInvocation* invocation, const char* name, const char* text) {
  g_dbus_method_invocation_return_dbus_error(invocation, name, text);
}

// Each way through answers the invocation exactly once, which also gives up the reference to it; a
// new branch must do the same.
void MethodCall(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface,
                const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                gpointer) {
  NodeName name;
  if (!ParsePath(path, &name)) {
    ReturnError(invocation, kUnknownObject, "No such object");
    return;
  }
  GVariant* reply = nullptr;
  if (name.root) {
    reply = RootCall(method, parameters);
  } else {
    WindowEntry* entry = FindWindow(name.window);
    if (!entry) {
      ReturnError(invocation, kUnknownObject, "The object does not exist");
      return;
    }
    // Holds the window's lock to the end of this block. The reply is sent after that, so it must
    // not point into the window's data.
    Node n(name, entry->messenger, &entry->busy, WindowIndex(name.window));
    if (!n.Ready()) {
      // Only a lock that timed out may be answered from the copies. After other failures the
      // copies are not used, and the Node's error is returned.
      const WindowEntry* busy = n.Busy() ? BusyWindow(name, interface) : nullptr;
      if (GVariant* answer = busy ? BusyWindowCall(*busy, method) : nullptr)
        g_dbus_method_invocation_return_value(invocation, answer);
      else
        g_dbus_method_invocation_take_error(invocation, n.TakeError());
      return;
    }
    // Needed because Introspect offers nearly every interface on every node, so GDBus lets calls
    // through that this node cannot answer.
    if (!Has(n.info, interface)) {
      ReturnError(invocation, kUnknownInterface, "The object does not have this interface");
      return;
    }
    reply = Call(n, interface, method, parameters);
  }
  if (reply)
    g_dbus_method_invocation_return_value(invocation, reply);
  else
    ReturnError(invocation, kUnknownMethod, "No such method");
}

// Returns either a value or null with the error set, as GDBus requires.
GVariant* GetProperty(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface,
                      const gchar* property, GError** error, gpointer) {
  NodeName name;
  GVariant* value = nullptr;
  if (!ParsePath(path, &name)) {
    g_set_error_literal(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT, "No such object");
    return nullptr;
  }
  if (name.root) {
    value = RootProperty(property);
  } else {
    WindowEntry* entry = FindWindow(name.window);
    if (!entry) {
      g_set_error_literal(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT, "No such object");
      return nullptr;
    }
    Node n(name, entry->messenger, &entry->busy, WindowIndex(name.window));
    if (!n.Ready()) {
      const WindowEntry* busy = n.Busy() ? BusyWindow(name, interface) : nullptr;
      if (GVariant* answer = busy ? BusyWindowProperty(*busy, property) : nullptr)
        return answer;
      *error = n.TakeError();
      return nullptr;
    }
    // An interface the node lacks leaves the value null and ends as an unknown property below.
    if (Has(n.info, interface))
      value = Property(n, interface, property);
  }
  if (!value)
    g_set_error_literal(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No such property");
  return value;
}

gboolean SetProperty(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                     const gchar* property, GVariant* value, GError** error, gpointer) {
  if (Is(path, kRoot) && Is(property, "Id")) {
    sApplicationId = g_variant_get_int32(value);
    return TRUE;
  }
  g_set_error_literal(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY,
                      "The property cannot be set");
  return FALSE;
}

const GDBusInterfaceVTable kVTable = {MethodCall, GetProperty, SetProperty, {nullptr}};

// Names only the root; other nodes are reached because the subtree is registered to dispatch to
// unenumerated nodes too. GDBus frees the array, whose zeroed second slot ends it.
gchar** Enumerate(GDBusConnection*, const gchar*, const gchar*, gpointer) {
  gchar** nodes = g_new0(gchar*, 2);
  nodes[0] = g_strdup("root");
  return nodes;
}

// Every node is described with every interface; GetInterfaces tells which
// a node has, and calls on the others fail.
GDBusInterfaceInfo** Introspect(GDBusConnection*, const gchar*, const gchar*, const gchar* node,
                                gpointer) {
  GDBusInterfaceInfo** all = Interfaces()->interfaces;
  size_t count = 0;
  while (all[count])
    count++;
  GPtrArray* list = g_ptr_array_new();
  for (size_t i = 0; i < count; i++) {
    const char* name = all[i]->name;
    // The cache has an object of its own, registered in BusOpened.
    if (Is(name, kCache))
      continue;
    // The node is null when the subtree's own path is asked about, so it is tested before the
    // compare.
    if (Is(name, kApplication) && (!node || !Is(node, "root")))
      continue;
    // GDBus drops a reference to each entry when it is done with the list, so each needs one of
    // its own.
    g_ptr_array_add(list, g_dbus_interface_info_ref(all[i]));
  }
  g_ptr_array_add(list, nullptr);
  return reinterpret_cast<GDBusInterfaceInfo**>(g_ptr_array_free(list, FALSE));
}

// One table serves all nodes; the handlers tell them apart by path.
const GDBusInterfaceVTable* Dispatch(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar*, gpointer*, gpointer) {
  return &kVTable;
}

const GDBusSubtreeVTable kSubtreeVTable = {Enumerate, Introspect, Dispatch, {nullptr}};

// The cache of the protocol, for clients that fill theirs at once: empty,
// as every answer is asked of the views when it is wanted.
void CacheCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
               GDBusMethodInvocation* invocation, gpointer) {
  g_dbus_method_invocation_return_value(invocation,
                                        g_variant_new("(a((so)(so)(so)iiassusau))", nullptr));
}

const GDBusInterfaceVTable kCacheVTable = {CacheCall, nullptr, nullptr, {nullptr}};

// --- events ----------------------------------------------------------------------

void Emit(const std::string& path, const char* interface, const char* member,
          const std::string& detail, int32 detail1, int32 detail2, GVariant* data) {
  // Data arrives floating and Emit takes it over. Without a bus it must be sunk and released here,
  // or it would leak. Events before the connection thus still update the tables but send nothing.
  if (!sBus) {
    g_variant_unref(g_variant_ref_sink(data));
    return;
  }
  std::string full = std::string("org.a11y.atspi.Event.") + interface;
  g_dbus_connection_emit_signal(
      sBus, nullptr, path.c_str(), full.c_str(), member,
      g_variant_new("(siiva{sv})", detail.c_str(), detail1, detail2, data, nullptr), nullptr);
}

// Gaining the focus sends two signals, the state change and the separate Focus event; losing it
// sends only the state change.
void EmitFocus(const std::string& path, bool focused) {
  Emit(path, "Object", "StateChanged", "focused", focused ? 1 : 0, 0, g_variant_new_int32(0));
  if (focused)
    Emit(path, "Focus", "Focus", "", 0, 0, g_variant_new_int32(0));
}

GVariant* DataOf(const BusEvent& e) {
  switch (e.data) {
    case BusEvent::kText:
      return g_variant_new_string(e.text.c_str());
    case BusEvent::kNumber:
      return g_variant_new_double(e.number);
    case BusEvent::kObject:
      return Ref(e.text);
    case BusEvent::kNoData:
      break;
  }
  // The signal's variant field cannot be left out, so an event without data carries the number 0.
  return g_variant_new_int32(0);
}

void WindowShown(const BusEvent& e) {
  // A repeated event must not add a second entry, which would shift child indices and the child
  // count.
  if (FindWindow(e.window))
    return;
  WindowEntry entry;
  entry.id = e.window;
  entry.messenger = e.messenger;
  sWindows.push_back(entry);
  const std::string path = WindowPath(e.window);
  // The index is taken after the push: the third window makes the size 3 and is announced at 2.
  Emit(kRoot, "Object", "ChildrenChanged", "add", static_cast<int32>(sWindows.size()) - 1, 0,
       Ref(path));
  Emit(path, "Window", "Create", "", 0, 0, g_variant_new_string(""));
}

void WindowGone(const BusEvent& e) {
  // Taken before the erase, since the signal reports the place the window had.
  const int32 index = WindowIndex(e.window);
  if (index < 0)
    return;
  sWindows.erase(sWindows.begin() + index);
  const std::string path = WindowPath(e.window);
  // Forgotten without an unfocus signal, as the focused node goes with its window.
  if (sFocusWindow == e.window) {
    sFocusPath.clear();
    sFocusWindow = 0;
  }
  Emit(kRoot, "Object", "ChildrenChanged", "remove", index, 0, Ref(path));
  Emit(path, "Window", "Destroy", "", 0, 0, g_variant_new_string(""));
}

// --- connecting ------------------------------------------------------------------

void Fail(GError* error) {
  if (error)
    g_error_free(error);
  const bool cancelled = sCancel && g_cancellable_is_cancelled(sCancel);
  Disconnect();
  if (!cancelled && sFailed)
    sFailed();
}

void Embedded(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (!reply) {
    Fail(error);
    return;
  }
  const char* name = nullptr;
  const char* path = nullptr;
  g_variant_get(reply, "((&s&o))", &name, &path);
  // Both pointers lie inside the reply, so they are copied before it is released.
  sDesktopName = name;
  sDesktopPath = path;
  g_variant_unref(reply);
  // Set only now: an open bus is not enough, the registry must have accepted the application.
  sConnected = true;
}

void BusOpened(GObject*, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_finish(result, &error);
  if (!bus) {
    Fail(error);
    return;
  }
  sBus = bus;
  // Otherwise GLib would end the whole process when the bus closes the connection.
  g_dbus_connection_set_exit_on_close(sBus, FALSE);
  // Before anything is registered, because references in replies carry this name.
  SetBusName(UniqueName());
  sSubtree = g_dbus_connection_register_subtree(sBus, "/org/a11y/atspi/accessible", &kSubtreeVTable,
                                                G_DBUS_SUBTREE_FLAGS_DISPATCH_TO_UNENUMERATED_NODES,
                                                nullptr, nullptr, &error);
  // Tried only after the subtree succeeded, so that the error is still unset when it is passed
  // again.
  if (sSubtree != 0)
    sCacheObject = g_dbus_connection_register_object(
        sBus, kCachePath, g_dbus_node_info_lookup_interface(Interfaces(), kCache), &kCacheVTable,
        nullptr, nullptr, &error);
  // Disconnect, called by Fail, undoes whichever of the two did succeed.
  if (sSubtree == 0 || sCacheObject == 0) {
    Fail(error);
    return;
  }
  // Comes last, so that the objects are already in place if the registry asks about them at once.
  g_dbus_connection_call(sBus, kRegistryName, kRoot, "org.a11y.atspi.Socket", "Embed",
                         g_variant_new("((so))", UniqueName(), kRoot), G_VARIANT_TYPE("((so))"),
                         G_DBUS_CALL_FLAGS_NONE, -1, sCancel, Embedded, nullptr);
}

void OpenBus(const char* address) {
  // The message bus flag makes GLib say Hello while opening, so the unique name is known by the
  // time BusOpened runs.
  g_dbus_connection_new_for_address(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, sCancel, BusOpened, nullptr);
}

void AddressKnown(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  // Releases the session connection that SessionBusReady obtained and left alive for this call.
  g_object_unref(source);
  if (!reply) {
    Fail(error);
    return;
  }
  const char* address = nullptr;
  g_variant_get(reply, "(&s)", &address);
  if (address && *address)
    OpenBus(address);
  else
    Fail(nullptr);
  // Not earlier, as the address passed to OpenBus points into the reply.
  g_variant_unref(reply);
}

void SessionBusReady(GObject*, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  GDBusConnection* session = g_bus_get_finish(result, &error);
  if (!session) {
    Fail(error);
    return;
  }
  g_dbus_connection_call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                         nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, -1, sCancel,
                         AddressKnown, nullptr);
}

}  // namespace

void Connect(const std::string& applicationName, std::function<void()> failed) {
  // The cancellable doubles as the mark that connecting has begun; further calls do nothing until
  // Disconnect clears it.
  if (sCancel)
    return;
  sApplicationName = applicationName;
  sFailed = std::move(failed);
  sCancel = g_cancellable_new();
  // An address given in the environment skips the session bus and its GetAddress call.
  const char* address = g_getenv("AT_SPI_BUS_ADDRESS");
  if (address && *address)
    OpenBus(address);
  else
    g_bus_get(G_BUS_TYPE_SESSION, sCancel, SessionBusReady, nullptr);
}

// Works at any stage of connecting and when repeated, as each step tests what exists.
void Disconnect() {
  sConnected = false;
  if (sCancel) {
    g_cancellable_cancel(sCancel);
    g_object_unref(sCancel);
    sCancel = nullptr;
  }
  if (sBus) {
    if (sSubtree)
      g_dbus_connection_unregister_subtree(sBus, sSubtree);
    if (sCacheObject)
      g_dbus_connection_unregister_object(sBus, sCacheObject);
    // Closing is asynchronous and keeps its own reference, so ours can be dropped right away.
    g_dbus_connection_close(sBus, nullptr, nullptr, nullptr);
    g_object_unref(sBus);
  }
  sBus = nullptr;
  sSubtree = sCacheObject = 0;
  // After a new Connect the windows must be announced again with kWindowShown.
  sWindows.clear();
  sFocusPath.clear();
  sFocusWindow = 0;
}

bool IsConnected() { return sConnected; }

// Order matters: a kWindowState before its kWindowShown finds no entry and is lost.
void Deliver(const std::vector<BusEvent>& events) {
  for (const BusEvent& e : events) {
    switch (e.kind) {
      case BusEvent::kWindowShown:
        WindowShown(e);
        break;
      case BusEvent::kWindowGone:
        WindowGone(e);
        break;
      case BusEvent::kWindowState:
        if (WindowEntry* entry = FindWindow(e.window)) {
          entry->role = static_cast<access_role>(e.detail1);
          entry->states = static_cast<uint32>(e.detail2);
          entry->title = e.text;
        }
        break;
      case BusEvent::kFocus:
        if (e.path == sFocusPath)
          break;
        // The old node loses the focus before the new one gains it, so listeners never see two
        // focused.
        if (!sFocusPath.empty())
          EmitFocus(sFocusPath, false);
        sFocusPath = e.path;
        sFocusWindow = e.window;
        EmitFocus(sFocusPath, true);
        break;
      case BusEvent::kUnfocus:
        // Ignores a late event: if the focus has moved from window 1 to window 2, an unfocus from
        // window 1 must not clear it.
        if (sFocusWindow == e.window && !sFocusPath.empty()) {
          EmitFocus(sFocusPath, false);
          sFocusPath.clear();
          sFocusWindow = 0;
        }
        break;
      case BusEvent::kSignal:
        Emit(e.path, e.interface, e.member, e.detail, e.detail1, e.detail2, DataOf(e));
        break;
    }
  }
}

}  // namespace atspi
