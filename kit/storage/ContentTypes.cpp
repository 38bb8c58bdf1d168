/*
 * Answers questions about MIME types and their applications by asking GIO and turning its GLib
 * results into C++ strings and vectors. Strings that GIO allocates pass through Take, so callers
 * have nothing to free. The set of registered types is read once and kept for the life of the
 * process, while the other answers are asked of GIO at each call. Queries run on the calling
 * thread; only the launch is handed to GLibLoop.
 */
#include "ContentTypes.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <set>

#include "GLibLoop.h"

namespace kit_storage {

namespace {

// A GLib string handed to us, freed when it goes.
std::string Take(gchar* text) {
  // A null result becomes "", and g_free accepts null, so neither case needs a branch of its own.
  std::string out = text != nullptr ? text : "";
  g_free(text);
  return out;
}

constexpr const char* kUnknown = "application/octet-stream";

}  // namespace

std::string TypeOfName(const std::string& name, bool* ambiguous) {
  gboolean uncertain = FALSE;
  std::string type = Take(g_content_type_guess(name.c_str(), nullptr, 0, &uncertain));
  // No glob matches: GIO says it is unsure of the unknown type.
  const bool none = type == kUnknown && uncertain;
  // A name no glob matches is uncertain too, but it counts as "none" and not as ambiguous. A name
  // whose glob really gives the unknown type is certain, so that type is returned.
  if (ambiguous != nullptr)
    *ambiguous = uncertain && !none;
  return none ? "" : type;
}

std::string TypeOfContent(const void* data, size_t size) {
  // GIO takes a null pointer to mean that no data was given. For a size of 0 a real address is
  // passed instead, which says that the data is there and empty.
  static const guchar kNoBytes[1] = {0};
  const guchar* bytes = size > 0 ? static_cast<const guchar*>(data) : kNoBytes;
  return Take(g_content_type_guess(nullptr, bytes, size, nullptr));
}

std::string TypeOfFile(const std::string& name, const void* data, size_t size) {
  static const guchar kNoBytes[1] = {0};
  const guchar* bytes = size > 0 ? static_cast<const guchar*>(data) : kNoBytes;
  return Take(g_content_type_guess(name.c_str(), bytes, size, nullptr));
}

std::string CanonicalType(const std::string& type) {
  return Take(g_content_type_from_mime_type(type.c_str()));
}

bool IsKnownType(const std::string& type) {
  // The lambda runs on the first call only; C++ makes other threads that arrive meanwhile wait for
  // it.
  static const std::set<std::string> known = [] {
    std::set<std::string> types;
    GList* registered = g_content_types_get_registered();
    for (GList* item = registered; item != nullptr; item = item->next)
      types.insert(static_cast<const char*>(item->data));
    g_list_free_full(registered, g_free);
    return types;
  }();
  return known.count(CanonicalType(type)) > 0;
}

bool TypeIsA(const std::string& type, const std::string& super) {
  return g_content_type_is_a(type.c_str(), super.c_str());
}

std::string TypeDescription(const std::string& type) {
  return Take(g_content_type_get_description(type.c_str()));
}

std::vector<TypeApplication> ApplicationsForType(const std::string& type) {
  std::vector<TypeApplication> applications;
  // Copies what it needs, so the caller keeps its reference to info. An id already listed is
  // dropped: with default A and the full list B, A, the result is A (default), B, and A keeps its
  // flag because it was added first.
  auto add = [&applications](GAppInfo* info, bool isDefault) {
    const char* id = g_app_info_get_id(info);
    if (id == nullptr)
      return;
    for (const TypeApplication& known : applications) {
      if (known.id == id)
        return;
    }
    const char* name = g_app_info_get_name(info);
    applications.push_back({id, name != nullptr ? name : id, isDefault});
  };
  // FALSE also admits applications that cannot open URIs.
  if (GAppInfo* chosen = g_app_info_get_default_for_type(type.c_str(), FALSE)) {
    add(chosen, true);
    g_object_unref(chosen);
  }
  GList* all = g_app_info_get_all_for_type(type.c_str());
  for (GList* item = all; item != nullptr; item = item->next)
    add(static_cast<GAppInfo*>(item->data), false);
  g_list_free_full(all, g_object_unref);
  return applications;
}

status_t OpenWithApplication(const std::string& id, const std::string& path, std::string* reason) {
  // The lambda writes both locals by reference, so Run must have finished it before they are read
  // below.
  status_t status = B_ERROR;
  std::string why;
  // An application started through the session bus answers on GLib's main
  // context: the launch is made where that context is served.
  GLibLoop::Run([&] {
    GDesktopAppInfo* application = g_desktop_app_info_new(id.c_str());
    if (application == nullptr) {
      status = B_ENTRY_NOT_FOUND;
      why = "no application " + id + " is installed";
      return;
    }
    GFile* file = g_file_new_for_path(path.c_str());
    // A one-element list on the stack, with no links either way. It must not be passed to
    // g_list_free, and the file is released separately.
    GList files = {file, nullptr, nullptr};
    GError* error = nullptr;
    if (g_app_info_launch(G_APP_INFO(application), &files, nullptr, &error)) {
      status = B_OK;
    } else {
      why = error != nullptr ? error->message : "it could not be started";
      g_clear_error(&error);
    }
    g_object_unref(file);
    g_object_unref(application);
  });
  if (reason != nullptr)
    *reason = why;
  return status;
}

}  // namespace kit_storage
