// The bus side of the bridge: the connection to the accessibility bus, the
// windows shown, the calls that come in (answered for the application here,
// for the windows' nodes by AtspiNode) and the events that go out. Internal
// to kit/access. Every function here runs on the GLib thread (GLibLoop),
// which alone touches this state.
//
// Calls reach a window's views only with the window locked, taken with a
// timeout: a window busy in a long handler (an export, an alert it waits
// for) keeps the GLib thread no longer than kLockTimeout, and its calls then
// fail at once, as busy, until it can be locked again. Only the window
// itself still answers what it is (role, title, states), from what its last
// events said.
//
// Connecting, as a chain of replies (nothing waits):
//   session bus -> org.a11y.Bus.GetAddress -> the accessibility bus
//   -> our objects registered -> Socket.Embed on the registry -> connected
// Any failure on the way ends it quietly: no bus, no bridge.
#ifndef KIT_ACCESS_ATSPISERVER_H
#define KIT_ACCESS_ATSPISERVER_H

#include <functional>
#include <string>
#include <vector>

#include "Messenger.h"
#include "SupportDefs.h"

namespace atspi {

constexpr bigtime_t kLockTimeout = 100000;  // microseconds

// A change to tell, made ready on a window's thread.
struct BusEvent {
  enum Kind : uint8 {
    kWindowShown,  // `window` and `messenger`: it joins the application
    kWindowGone,   // hidden or closed
    kWindowState,  // its role (`detail1`), states (`detail2`) and title (`text`)
    kFocus,        // `path` has the keyboard now
    kUnfocus,      // `window` lost the keyboard
    kSignal,       // an event to emit as it stands
  };
  enum Data : uint8 { kNoData, kText, kNumber, kObject };

  Kind kind = kSignal;
  int32 window = 0;
  BMessenger messenger;
  std::string path;            // the event's source
  const char* interface = "";  // "Object", "Window" (org.a11y.atspi.Event.*)
  const char* member = "";     // "StateChanged"...
  std::string detail;          // "focused", "insert"...
  int32 detail1 = 0;
  int32 detail2 = 0;
  Data data = kNoData;
  std::string text;  // kText, or the path of kObject
  double number = 0;
};

// Starts connecting; `failed` runs (on the GLib thread) if it cannot.
void Connect(const std::string& applicationName, std::function<void()> failed);
// Leaves the bus and forgets the windows.
void Disconnect();
// Readable from any thread.
bool IsConnected();
void Deliver(const std::vector<BusEvent>& events);

}  // namespace atspi

#endif
