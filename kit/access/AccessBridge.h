// Carries the kit's windows and controls to the desktop's accessibility bus,
// where screen readers (Orca), magnifiers and test tools find them: the
// application with its windows, every view as it describes itself
// (Accessible.h), and the events the views report.
//
// It speaks the AT-SPI 2 D-Bus interfaces itself, through GDBus, on the
// kit's GLib thread (GLibLoop): calls that come in lock the window they are
// about (with a timeout, see AtspiServer.h), requests go to the window as
// messages, and the events of a window are handed to the GLib thread without
// waiting. With no session bus, no accessibility bus, or NO_AT_BRIDGE=1 in
// the environment, nothing starts and nothing changes.
#ifndef KIT_ACCESS_ACCESSBRIDGE_H
#define KIT_ACCESS_ACCESSBRIDGE_H

namespace AccessBridge {

// Before the first window is shown: returns at once, connecting goes on in
// the background, and a failure to connect is silent.
void Start(const char* applicationName);
// Leaves the bus; after the windows are gone, before the application is
// deleted (which ends the GLib thread).
void Stop();
// Registered with the accessibility bus (for tests).
bool IsConnected();

}  // namespace AccessBridge

#endif
