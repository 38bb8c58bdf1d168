// A node of a window as the bridge answers for it: found with its window
// locked, the lock held for as long as the Node lives, and the answers of
// the AT-SPI interfaces about it. Internal to kit/access; on the GLib thread.
//
// The lock is taken with a timeout (kLockTimeout, AtspiServer.h), and not
// waited for at all while the window's last lock timed out: a busy window
// keeps the GLib thread briefly, and only once.
#ifndef KIT_ACCESS_ATSPINODE_H
#define KIT_ACCESS_ATSPINODE_H

#include <string>

#include "Accessible.h"
#include "AtspiDefs.h"
#include "Messenger.h"

typedef struct _GVariant GVariant;
typedef struct _GError GError;
class BView;
class BWindow;

namespace atspi {

// References in replies are (our bus name, path); the server names the bus.
void SetBusName(const std::string& name);
// "" is the null reference.
GVariant* Ref(const std::string& path);
GVariant* NullRef();
GVariant* StateReply(uint32 states);
const char* Locale();

class Node {
 public:
  // `busy` is the window's flag that its last lock timed out; `index` is the
  // window's place among the application's windows.
  Node(const NodeName& name, const BMessenger& window, bool* busy, int32 index);
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  bool Ready() const { return fReady; }
  // The window could not be locked in time.
  bool Busy() const { return fBusy; }
  // Hands the error on to the caller.
  GError* TakeError();

  std::string PathOf(access_node node) const;
  access_node Self() const { return {view, part}; }
  bool IsWindow() const;
  // The node's rectangle in the coordinates asked, in the display's pixels.
  BRect Extents(access_node node, const access_info& nodeInfo, uint32 coordType) const;
  // Queues a request to the window, handled on its thread like input.
  void Request(access_request request, int32 index = 0, int32 start = 0, int32 end = 0,
               const char* text = nullptr) const;

  BWindow* window = nullptr;
  BView* view = nullptr;
  int32 part = 0;
  int32 windowIndex = -1;
  access_info info;

 private:
  void Fail(const char* name, const char* text);

  bool fReady = false;
  bool fBusy = false;
  GError* fError = nullptr;
};

bool Has(const access_info& info, const char* interface);
// A reply, or null for a method or property the interface lacks.
GVariant* Call(Node& n, const char* interface, const char* method, GVariant* parameters);
GVariant* Property(Node& n, const char* interface, const char* property);

}  // namespace atspi

#endif
