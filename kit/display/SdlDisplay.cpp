#include "SdlDisplay.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <glib.h>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "GLibLoop.h"
#include "InputDefs.h"
#include "Utf8.h"

// Last: Xlib defines macros with common names.
#include <X11/Xlib.h>
#include <X11/Xresource.h>

extern char** environ;

namespace {

// Hands the URL to the desktop's opener, xdg-open, run without a shell. It is
// started and waited for on GLib's loop thread, so that nobody else waits:
// the opener may keep running until the browser it starts exits.
void OpenWithDesktop(const std::string& url, DisplayBackend::URLOpened done) {
  using URLOpened = DisplayBackend::URLOpened;
  GLibLoop::Post([url, done = std::move(done)] {
    gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(url.c_str()), nullptr};
    GPid pid = 0;
    if (!g_spawn_async(nullptr, argv, nullptr,
                       GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                       nullptr, &pid, nullptr)) {
      if (done)
        done(false);
      return;
    }
    g_child_watch_add_full(
        G_PRIORITY_DEFAULT, pid,
        [](GPid child, gint status, gpointer data) {
          if (const URLOpened& opened = *static_cast<URLOpened*>(data))
            opened(g_spawn_check_wait_status(status, nullptr));
          g_spawn_close_pid(child);
        },
        new URLOpened(done), [](gpointer data) { delete static_cast<URLOpened*>(data); });
  });
}

int32 Extent(float from, float to) {
  float n = std::round(to - from) + 1;
  return n >= 1 && n <= 16384 ? static_cast<int32>(n) : 1;
}

uint32 Modifiers(Uint16 mod) {
  uint32 m = 0;
  if (mod & KMOD_SHIFT)
    m |= B_SHIFT_KEY;
  if (mod & KMOD_CTRL)
    m |= B_CONTROL_KEY | B_COMMAND_KEY;
  if (mod & KMOD_ALT)
    m |= B_OPTION_KEY;
  if (mod & KMOD_GUI)
    m |= B_COMMAND_KEY;
  if (mod & KMOD_CAPS)
    m |= B_CAPS_LOCK;
  return m;
}

uint32 Button(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return B_PRIMARY_MOUSE_BUTTON;
    case SDL_BUTTON_RIGHT:
      return B_SECONDARY_MOUSE_BUTTON;
    case SDL_BUTTON_MIDDLE:
      return B_TERTIARY_MOUSE_BUTTON;
    default:
      return 0;
  }
}

uint32 Buttons(Uint32 state) {
  uint32 b = 0;
  if (state & SDL_BUTTON_LMASK)
    b |= B_PRIMARY_MOUSE_BUTTON;
  if (state & SDL_BUTTON_RMASK)
    b |= B_SECONDARY_MOUSE_BUTTON;
  if (state & SDL_BUTTON_MMASK)
    b |= B_TERTIARY_MOUSE_BUTTON;
  return b;
}

// The code of a key that types no text; 0 for the others.
char SpecialKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_BACKSPACE:
      return B_BACKSPACE;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_RETURN2:
      return B_RETURN;
    case SDLK_TAB:
      return B_TAB;
    case SDLK_ESCAPE:
      return B_ESCAPE;
    case SDLK_LEFT:
      return B_LEFT_ARROW;
    case SDLK_RIGHT:
      return B_RIGHT_ARROW;
    case SDLK_UP:
      return B_UP_ARROW;
    case SDLK_DOWN:
      return B_DOWN_ARROW;
    case SDLK_DELETE:
      return B_DELETE;
    case SDLK_HOME:
      return B_HOME;
    case SDLK_END:
      return B_END;
    case SDLK_PAGEUP:
      return B_PAGE_UP;
    case SDLK_PAGEDOWN:
      return B_PAGE_DOWN;
    case SDLK_INSERT:
      return B_INSERT;
    default:
      return 0;
  }
}

// The X11 window of an SDL window; 0 on other displays.
::Window X11Window(SDL_Window* window, Display** display) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return 0;
  *display = info.info.x11.display;
  return info.info.x11.window;
}

// Tells an X11 window manager that the window is a dialog of `owner`: kept
// above it, and with no minimise or maximise button, only a title, a border
// and a close box (the Motif hints window managers read for this). SDL sets
// the window type and the taskbar state itself, but rewrites the Motif hints
// when it shows a window, so this is done again after each show.
void MarkAsDialog(SDL_Window* window, SDL_Window* owner) {
  Display* display = nullptr;
  ::Window xwindow = X11Window(window, &display);
  if (!xwindow)
    return;
  Display* ownerDisplay = nullptr;
  if (::Window xowner = X11Window(owner, &ownerDisplay))
    XSetTransientForHint(display, xwindow, xowner);
  // flags, functions, decorations, input mode, status
  enum { kFunctions = 1, kDecorations = 2 };
  enum { kFuncMove = 4, kFuncClose = 32 };
  enum { kDecorBorder = 2, kDecorTitle = 8, kDecorMenu = 16 };
  long hints[5] = {kFunctions | kDecorations, kFuncMove | kFuncClose,
                   kDecorBorder | kDecorTitle | kDecorMenu, 0, 0};
  Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(display, xwindow, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(hints), 5);
  XFlush(display);
}

// Xlib answers a failed request by ending the process. A request about one of
// our windows that has just been destroyed fails harmlessly (SDL wakes its
// event wait by sending an event to a window, which another thread may be
// destroying at that moment): such errors are let pass, any other is told.
int OnXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow)
    return 0;
  char text[256] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "X error: %s (request %d.%d)\n", text, error->request_code,
               error->minor_code);
  return 0;
}

// The Xft.dpi resource of the X display the environment names; 0 when there
// is none (or no X display).
float X11ResourceDpi() {
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return 0;
  float dpi = 0;
  if (const char* resources = XResourceManagerString(display)) {
    XrmInitialize();
    XrmDatabase db = XrmGetStringDatabase(resources);
    char* type = nullptr;
    XrmValue value;
    if (db && XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
      dpi = std::strtof(value.addr, nullptr);
    if (db)
      XrmDestroyDatabase(db);
  }
  XCloseDisplay(display);
  return dpi;
}

// Pixels waiting for the display thread, shared with presenting threads.
struct Staging {
  int32 width = 0;
  int32 height = 0;
  std::vector<uint32> pixels;
  int32 left = 0, top = 0, right = -1, bottom = -1;  // dirty box, inclusive
  bool flushPosted = false;
};

}  // namespace

struct SdlDisplay::Impl {
  struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    EventSink* sink = nullptr;
    WindowKind kind = WindowKind::kTitled;
    SDL_Window* owner = nullptr;  // a dialog's owner, not owned
    BPoint mouse;
    bool resizable = false;
    uint32 background = 0xFF000000u;  // where no content is: the content's corner colour
  };

  std::thread thread;
  std::thread::id threadId;
  Uint32 wakeEvent = 0;
  bool quit = false;  // display thread only

  std::mutex queueLock;  // guards queue
  std::deque<std::function<void()>> queue;

  std::mutex stagingLock;  // guards staging and nextId
  std::map<display_window_id, Staging> staging;
  display_window_id nextId = 1;

  // Display thread only.
  std::map<display_window_id, Window> windows;
  // The screen's frame and the X resources' DPI, read on this thread at the
  // start (and the frame again when the displays change), so that the program
  // asks them without waiting for this thread.
  std::mutex screenLock;  // guards screen and dpi
  BRect screen = BRect(0, 0, 1023, 767);
  float dpi = 0;

  void ReadScreen() {
    SDL_Rect r{0, 0, 1024, 768};
    SDL_GetDisplayBounds(0, &r);
    std::lock_guard<std::mutex> lock(screenLock);
    screen = BRect(r.x, r.y, r.x + r.w - 1, r.y + r.h - 1);
  }

  std::map<Uint32, display_window_id> bySdlId;
  uint32 buttons = 0;
  std::map<Uint32, std::vector<std::string>> drops;  // by SDL window, until complete

  void Post(std::function<void()> command) {
    {
      std::lock_guard<std::mutex> lock(queueLock);
      queue.push_back(std::move(command));
    }
    SDL_Event e{};
    e.type = wakeEvent;
    SDL_PushEvent(&e);
  }

  template <typename F>
  auto Call(F f) -> decltype(f()) {
    if (std::this_thread::get_id() == threadId)
      return f();
    std::packaged_task<decltype(f())()> task(std::move(f));
    auto result = task.get_future();
    Post([&task] { task(); });
    return result.get();
  }

  void RunCommands() {
    for (;;) {
      std::function<void()> command;
      {
        std::lock_guard<std::mutex> lock(queueLock);
        if (queue.empty())
          return;
        command = std::move(queue.front());
        queue.pop_front();
      }
      command();
    }
  }

  void Run(std::promise<bool>* started) {
    threadId = std::this_thread::get_id();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The window's content is drawn whole by the kit and only copied to the
    // screen: through the window's framebuffer (shared memory on X11), not
    // through OpenGL, whose start is most of a bare window's first frame (on
    // Xvfb's software OpenGL about 80 ms, and 88 MiB).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      std::fprintf(stderr, "cannot open the display: %s\n", SDL_GetError());
      started->set_value(false);
      return;
    }
    // Without a display SDL falls back on drivers that show nothing; those
    // count only when SDL_VIDEODRIVER asks for them.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && !std::getenv("SDL_VIDEODRIVER") &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
      std::fprintf(stderr, "cannot open the display: no display is set\n");
      SDL_Quit();
      started->set_value(false);
      return;
    }
    if (driver && std::strcmp(driver, "x11") == 0)
      XSetErrorHandler(OnXError);
    wakeEvent = SDL_RegisterEvents(1);
    SDL_StartTextInput();
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    ReadScreen();
    {
      std::lock_guard<std::mutex> lock(screenLock);
      dpi = driver && std::strcmp(driver, "x11") == 0 ? X11ResourceDpi() : 0.0f;
    }
    started->set_value(true);
    SDL_Event e;
    while (!quit) {
      if (!SDL_WaitEvent(&e)) {
        SDL_Delay(10);
        continue;
      }
      if (e.type == wakeEvent)
        RunCommands();
      else
        Handle(e);
    }
    for (auto& [id, w] : windows)
      Close(w);
    windows.clear();
    SDL_Quit();
  }

  static void Close(Window& w) {
    if (w.texture)
      SDL_DestroyTexture(w.texture);
    if (w.renderer)
      SDL_DestroyRenderer(w.renderer);
    if (w.window)
      SDL_DestroyWindow(w.window);
  }

  // The SDL window if it is still one of ours, else null.
  SDL_Window* Live(SDL_Window* window) {
    for (auto& [id, w] : windows)
      if (w.window == window)
        return window;
    return nullptr;
  }

  Window* Find(display_window_id id) {
    auto it = windows.find(id);
    return it == windows.end() ? nullptr : &it->second;
  }
  std::pair<display_window_id, Window*> FindSdl(Uint32 sdlId) {
    auto it = bySdlId.find(sdlId);
    if (it == bySdlId.end())
      return {0, nullptr};
    return {it->second, Find(it->second)};
  }

  bool Open(display_window_id id, const WindowSpec& spec, EventSink* sink) {
    int32 width = Extent(spec.frame.left, spec.frame.right);
    int32 height = Extent(spec.frame.top, spec.frame.bottom);
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (spec.kind == WindowKind::kPopUp)
      flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_POPUP_MENU | SDL_WINDOW_ALWAYS_ON_TOP |
               SDL_WINDOW_SKIP_TASKBAR;
    if (spec.kind == WindowKind::kDialog)
      flags |= SDL_WINDOW_SKIP_TASKBAR;
    const bool resizable = !(spec.flags & kWindowNotResizable) && spec.kind != WindowKind::kPopUp;
    if (resizable)
      flags |= SDL_WINDOW_RESIZABLE;
    if (resizable && spec.maximized)
      flags |= SDL_WINDOW_MAXIMIZED;
    Window w;
    w.sink = sink;
    w.kind = spec.kind;
    w.resizable = resizable;
    // The window type is read when the window is made.
    SDL_SetHint(SDL_HINT_X11_WINDOW_TYPE, spec.kind == WindowKind::kDialog
                                              ? "_NET_WM_WINDOW_TYPE_DIALOG"
                                              : "_NET_WM_WINDOW_TYPE_NORMAL");
    w.window =
        SDL_CreateWindow(spec.title.c_str(), static_cast<int>(std::lround(spec.frame.left)),
                         static_cast<int>(std::lround(spec.frame.top)), width, height, flags);
    if (Window* owner = Find(spec.owner))
      w.owner = owner->window;
    if (w.window) {
      if (spec.flags & kWindowNotResizable) {
        SDL_SetWindowMinimumSize(w.window, width, height);
        SDL_SetWindowMaximumSize(w.window, width, height);
      } else if (spec.minWidth > 0 && spec.minHeight > 0) {
        SDL_SetWindowMinimumSize(w.window, spec.minWidth, spec.minHeight);
      }
      // The kit draws every pixel itself: the window's own framebuffer takes
      // them (see Run), and a renderer of the graphics card's only where that
      // cannot be had.
      w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
      if (!w.renderer)
        w.renderer = SDL_CreateRenderer(w.window, -1, 0);
    }
    if (w.renderer)
      w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!w.texture) {
      std::fprintf(stderr, "cannot create a window: %s\n", SDL_GetError());
      Close(w);
      return false;
    }
    {
      std::lock_guard<std::mutex> lock(stagingLock);
      Staging& s = staging[id];
      SDL_UpdateTexture(w.texture, nullptr, s.pixels.data(), s.width * 4);
    }
    // Last: setting the size limits rewrites the Motif hints.
    if (spec.kind == WindowKind::kDialog)
      MarkAsDialog(w.window, w.owner);
    bySdlId[SDL_GetWindowID(w.window)] = id;
    windows[id] = w;
    return true;
  }

  void Destroy(display_window_id id) {
    Window* w = Find(id);
    if (!w)
      return;
    bySdlId.erase(SDL_GetWindowID(w->window));
    Close(*w);
    windows.erase(id);
  }

  // Draws the texture at its own size, so that a window whose new size the
  // content has not caught up with yet is neither stretched nor blurred.
  void Redraw(Window& w) {
    int width = 0, height = 0;
    SDL_QueryTexture(w.texture, nullptr, nullptr, &width, &height);
    SDL_Rect all{0, 0, width, height};
    SDL_SetRenderDrawColor(w.renderer, Uint8(w.background >> 16), Uint8(w.background >> 8),
                           Uint8(w.background), 255);
    SDL_RenderClear(w.renderer);
    SDL_RenderCopy(w.renderer, w.texture, nullptr, &all);
    SDL_RenderPresent(w.renderer);
  }

  void Flush(display_window_id id) {
    Window* w = Find(id);
    {
      std::lock_guard<std::mutex> lock(stagingLock);
      auto it = staging.find(id);
      if (it == staging.end())
        return;
      Staging& s = it->second;
      s.flushPosted = false;
      if (!w || s.right < s.left)
        return;
      int width = 0, height = 0;
      SDL_QueryTexture(w->texture, nullptr, nullptr, &width, &height);
      if (width != s.width || height != s.height) {
        // Content of a new size: a texture of that size, filled whole.
        SDL_Texture* texture = SDL_CreateTexture(w->renderer, SDL_PIXELFORMAT_ARGB8888,
                                                 SDL_TEXTUREACCESS_STREAMING, s.width, s.height);
        if (!texture)
          return;
        SDL_DestroyTexture(w->texture);
        w->texture = texture;
        s.left = s.top = 0;
        s.right = s.width - 1;
        s.bottom = s.height - 1;
      }
      w->background = s.pixels.back();
      SDL_Rect r{s.left, s.top, s.right - s.left + 1, s.bottom - s.top + 1};
      SDL_UpdateTexture(w->texture, &r, &s.pixels[static_cast<size_t>(s.top) * s.width + s.left],
                        s.width * 4);
      s.right = s.left - 1;
    }
    Redraw(*w);
  }

  void Deliver(Window* w, const DisplayEvent& e) {
    if (w && w->sink)
      w->sink->DisplayEventArrived(e);
  }

  void Handle(const SDL_Event& e) {
    DisplayEvent out;
    switch (e.type) {
      case SDL_DISPLAYEVENT:
        ReadScreen();
        return;
      case SDL_WINDOWEVENT: {
        auto [id, w] = FindSdl(e.window.windowID);
        if (!w)
          return;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
            Redraw(*w);
            return;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            out.kind = DisplayEvent::kActivated;
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            out.kind = DisplayEvent::kDeactivated;
            break;
          case SDL_WINDOWEVENT_MOVED:
            out.kind = DisplayEvent::kMoved;
            out.where = BPoint(e.window.data1, e.window.data2);
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_RESTORED:
            out.kind = DisplayEvent::kResized;
            SDL_GetWindowSize(w->window, &out.width, &out.height);
            out.maximized = (SDL_GetWindowFlags(w->window) & SDL_WINDOW_MAXIMIZED) != 0;
            Redraw(*w);
            break;
          case SDL_WINDOWEVENT_CLOSE:
            out.kind = DisplayEvent::kCloseRequested;
            break;
          default:
            return;
        }
        Deliver(w, out);
        return;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        auto [id, w] = FindSdl(e.button.windowID);
        uint32 b = Button(e.button.button);
        if (e.type == SDL_MOUSEBUTTONDOWN)
          buttons |= b;
        else
          buttons &= ~b;
        if (!w || b == 0)
          return;
        out.kind =
            e.type == SDL_MOUSEBUTTONDOWN ? DisplayEvent::kMouseDown : DisplayEvent::kMouseUp;
        out.where = BPoint(e.button.x, e.button.y);
        out.buttons = buttons;
        out.clicks = e.button.clicks;
        out.modifiers = Modifiers(SDL_GetModState());
        w->mouse = out.where;
        Deliver(w, out);
        return;
      }
      case SDL_MOUSEMOTION: {
        auto [id, w] = FindSdl(e.motion.windowID);
        if (!w)
          return;
        out.kind = DisplayEvent::kMouseMoved;
        out.where = BPoint(e.motion.x, e.motion.y);
        out.buttons = Buttons(e.motion.state);
        out.modifiers = Modifiers(SDL_GetModState());
        w->mouse = out.where;
        Deliver(w, out);
        return;
      }
      case SDL_MOUSEWHEEL: {
        auto [id, w] = FindSdl(e.wheel.windowID);
        if (!w)
          return;
        float sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        out.kind = DisplayEvent::kWheel;
        out.where = w->mouse;
        out.wheelX = sign * e.wheel.preciseX;
        out.wheelY = -sign * e.wheel.preciseY;
        out.modifiers = Modifiers(SDL_GetModState());
        Deliver(w, out);
        return;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        auto [id, w] = FindSdl(e.key.windowID);
        if (!w)
          return;
        SDL_Keycode key = e.key.keysym.sym;
        bool down = e.type == SDL_KEYDOWN;
        out.kind = down ? DisplayEvent::kKeyDown : DisplayEvent::kKeyUp;
        out.modifiers = Modifiers(e.key.keysym.mod);
        out.repeat = e.key.repeat != 0;
        if (char code = SpecialKey(key)) {
          out.bytes[0] = code;
        } else if (key >= SDLK_F1 && key <= SDLK_F12) {
          out.bytes[0] = B_FUNCTION_KEY;
          out.key = B_F1_KEY + static_cast<uint32>(key - SDLK_F1);
        } else if (key >= 0x20 && key < 0x7f) {
          // Text keys go down through text input, except with Control held,
          // when no text comes.
          if (down && !(e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)))
            return;
          char c = static_cast<char>(key);
          if ((e.key.keysym.mod & KMOD_SHIFT) && c >= 'a' && c <= 'z')
            c = c - 'a' + 'A';
          out.bytes[0] = c;
        } else {
          return;
        }
        Deliver(w, out);
        return;
      }
      case SDL_TEXTINPUT: {
        auto [id, w] = FindSdl(e.text.windowID);
        if (!w)
          return;
        if (SDL_GetModState() & (KMOD_CTRL | KMOD_GUI))
          return;  // sent as a key already
        out.kind = DisplayEvent::kKeyDown;
        out.modifiers = Modifiers(SDL_GetModState());
        size_t length = strnlen(e.text.text, sizeof e.text.text);
        size_t pos = 0;
        while (pos < length) {
          size_t start = pos;
          Utf8::Next(e.text.text, length, &pos);
          std::memset(out.bytes, 0, sizeof out.bytes);
          std::memcpy(out.bytes, e.text.text + start, std::min<size_t>(pos - start, 7));
          Deliver(w, out);
        }
        return;
      }
      case SDL_DROPFILE: {
        if (e.drop.file) {
          drops[e.drop.windowID].push_back(e.drop.file);
          SDL_free(e.drop.file);
        }
        return;
      }
      case SDL_DROPCOMPLETE: {
        auto dropped = drops.extract(e.drop.windowID);
        auto [id, w] = FindSdl(e.drop.windowID);
        if (!w || dropped.empty() || dropped.mapped().empty())
          return;
        out.kind = DisplayEvent::kFilesDropped;
        out.where = w->mouse;
        out.paths = std::move(dropped.mapped());
        Deliver(w, out);
        return;
      }
      default:
        return;
    }
  }
};

SdlDisplay::SdlDisplay() : fImpl(std::make_unique<Impl>()) {}

std::unique_ptr<SdlDisplay> SdlDisplay::Open() {
  std::unique_ptr<SdlDisplay> display(new SdlDisplay);
  Impl* impl = display->fImpl.get();
  std::promise<bool> started;
  std::future<bool> ok = started.get_future();
  impl->thread = std::thread([impl, &started] { impl->Run(&started); });
  if (!ok.get()) {
    impl->thread.join();
    display->fImpl.reset();
    return nullptr;
  }
  return display;
}

SdlDisplay::~SdlDisplay() {
  if (!fImpl)
    return;
  Impl* impl = fImpl.get();
  impl->Post([impl] { impl->quit = true; });
  if (impl->thread.joinable())
    impl->thread.join();
}

display_window_id SdlDisplay::CreateWindow(const WindowSpec& spec, EventSink* sink) {
  if (!sink)
    return 0;
  Impl* impl = fImpl.get();
  display_window_id id;
  {
    std::lock_guard<std::mutex> lock(impl->stagingLock);
    id = impl->nextId++;
    Staging& s = impl->staging[id];
    s.width = Extent(spec.frame.left, spec.frame.right);
    s.height = Extent(spec.frame.top, spec.frame.bottom);
    s.pixels.assign(static_cast<size_t>(s.width) * s.height, 0xFF000000u);
  }
  // Made on the display's thread without waiting for it: the caller draws the
  // window's content meanwhile, and what it presents and asks of the window
  // follows in order. A window that cannot be made takes nothing of that.
  impl->Post([impl, id, spec, sink] {
    if (!impl->Open(id, spec, sink)) {
      std::lock_guard<std::mutex> lock(impl->stagingLock);
      impl->staging.erase(id);
    }
  });
  return id;
}

void SdlDisplay::DestroyWindow(display_window_id window) {
  Impl* impl = fImpl.get();
  impl->Call([impl, window] { impl->Destroy(window); });
  std::lock_guard<std::mutex> lock(impl->stagingLock);
  impl->staging.erase(window);
}

void SdlDisplay::Present(display_window_id window, const uint32* pixels, int32 width, int32 height,
                         int32 bytesPerRow, const BRect* rects, int32 count) {
  if (!pixels || width <= 0 || height <= 0 || bytesPerRow < width * 4)
    return;
  Impl* impl = fImpl.get();
  bool post = false;
  {
    std::lock_guard<std::mutex> lock(impl->stagingLock);
    auto it = impl->staging.find(window);
    if (it == impl->staging.end())
      return;
    Staging& s = it->second;
    if (width != s.width || height != s.height) {
      s.width = width;
      s.height = height;
      s.pixels.assign(static_cast<size_t>(width) * height, 0xFF000000u);
      s.right = s.left - 1;
    }
    int32 maxX = width - 1, maxY = height - 1;
    for (int32 i = 0; i < count; i++) {
      const BRect& r = rects[i];
      if (!r.IsValid())
        continue;
      int32 left = std::max(0, static_cast<int32>(std::floor(std::max(r.left, -1.0f))));
      int32 top = std::max(0, static_cast<int32>(std::floor(std::max(r.top, -1.0f))));
      int32 right = static_cast<int32>(std::ceil(std::min<float>(r.right, maxX)));
      int32 bottom = static_cast<int32>(std::ceil(std::min<float>(r.bottom, maxY)));
      if (left > right || top > bottom)
        continue;
      for (int32 y = top; y <= bottom; y++) {
        const uint32* src = reinterpret_cast<const uint32*>(reinterpret_cast<const uint8*>(pixels) +
                                                            static_cast<size_t>(y) * bytesPerRow);
        std::memcpy(&s.pixels[static_cast<size_t>(y) * s.width + left], src + left,
                    static_cast<size_t>(right - left + 1) * 4);
      }
      if (s.right < s.left) {
        s.left = left;
        s.top = top;
        s.right = right;
        s.bottom = bottom;
      } else {
        s.left = std::min(s.left, left);
        s.top = std::min(s.top, top);
        s.right = std::max(s.right, right);
        s.bottom = std::max(s.bottom, bottom);
      }
    }
    if (s.right >= s.left && !s.flushPosted) {
      s.flushPosted = true;
      post = true;
    }
  }
  if (post)
    impl->Post([impl, window] { impl->Flush(window); });
}

void SdlDisplay::MoveWindow(display_window_id window, BPoint leftTop) {
  Impl* impl = fImpl.get();
  impl->Post([impl, window, leftTop] {
    Impl::Window* w = impl->Find(window);
    if (!w)
      return;
    SDL_SetWindowPosition(w->window, static_cast<int>(std::lround(leftTop.x)),
                          static_cast<int>(std::lround(leftTop.y)));
    // SDL reports only moves it did not ask for itself.
    int x = 0, y = 0;
    SDL_GetWindowPosition(w->window, &x, &y);
    DisplayEvent e;
    e.kind = DisplayEvent::kMoved;
    e.where = BPoint(x, y);
    impl->Deliver(w, e);
  });
}

void SdlDisplay::ResizeWindow(display_window_id window, int32 width, int32 height) {
  if (width <= 0 || height <= 0)
    return;
  Impl* impl = fImpl.get();
  impl->Post([impl, window, width, height] {
    Impl::Window* w = impl->Find(window);
    if (!w)
      return;
    if (!w->resizable) {
      // The limits move with the size, the looser one first.
      int minW = 0, minH = 0;
      SDL_GetWindowMinimumSize(w->window, &minW, &minH);
      if (width > minW || height > minH) {
        SDL_SetWindowMaximumSize(w->window, width, height);
        SDL_SetWindowMinimumSize(w->window, width, height);
      } else {
        SDL_SetWindowMinimumSize(w->window, width, height);
        SDL_SetWindowMaximumSize(w->window, width, height);
      }
    }
    SDL_SetWindowSize(w->window, width, height);
  });
}

void SdlDisplay::SetMaximized(display_window_id window, bool maximized) {
  Impl* impl = fImpl.get();
  impl->Post([impl, window, maximized] {
    Impl::Window* w = impl->Find(window);
    if (!w || !w->resizable)
      return;
    if (maximized)
      SDL_MaximizeWindow(w->window);
    else
      SDL_RestoreWindow(w->window);
  });
}

void SdlDisplay::ShowWindow(display_window_id window, bool show) {
  Impl* impl = fImpl.get();
  impl->Post([impl, window, show] {
    Impl::Window* w = impl->Find(window);
    if (!w)
      return;
    if (show) {
      SDL_ShowWindow(w->window);
      if (w->kind == WindowKind::kDialog)
        MarkAsDialog(w->window, impl->Live(w->owner));
      impl->Redraw(*w);
    } else {
      SDL_HideWindow(w->window);
    }
  });
}

void SdlDisplay::ActivateWindow(display_window_id window) {
  Impl* impl = fImpl.get();
  impl->Post([impl, window] {
    Impl::Window* w = impl->Find(window);
    if (w && w->kind != WindowKind::kPopUp) {
      SDL_RaiseWindow(w->window);
      // Raising alone does not move the keyboard when no window manager runs.
      SDL_SetWindowInputFocus(w->window);
    }
  });
}

void SdlDisplay::SetTitle(display_window_id window, const char* title) {
  Impl* impl = fImpl.get();
  std::string text = title ? title : "";
  impl->Post([impl, window, text] {
    if (Impl::Window* w = impl->Find(window))
      SDL_SetWindowTitle(w->window, text.c_str());
  });
}

float SdlDisplay::ResourceDpi() {
  std::lock_guard<std::mutex> lock(fImpl->screenLock);
  return fImpl->dpi;
}

BRect SdlDisplay::ScreenFrame() {
  std::lock_guard<std::mutex> lock(fImpl->screenLock);
  return fImpl->screen;
}

std::string SdlDisplay::ClipboardText() {
  return fImpl->Call([] {
    std::string text;
    if (char* clip = SDL_GetClipboardText()) {
      text = clip;
      SDL_free(clip);
    }
    return text;
  });
}

void SdlDisplay::SetClipboardText(const std::string& text) {
  fImpl->Post([text] { SDL_SetClipboardText(text.c_str()); });
}

void SdlDisplay::OpenURL(const std::string& url, URLOpened done) {
  OpenWithDesktop(url, std::move(done));
}

DisplayBackend* CreateSdlDisplay() { return SdlDisplay::Open().release(); }
