// What the desktop knows of file types and of the applications installed for
// them, as GIO reads it: the shared MIME database (globs, magic, aliases,
// sub-class-of and descriptions in the user's language) and the desktop
// entries and mimeapps.list files of the XDG folders. Types are MIME type
// names; "" stands for none. Every call may come from any thread.
#ifndef KIT_STORAGE_CONTENTTYPES_H
#define KIT_STORAGE_CONTENTTYPES_H

#include <cstddef>
#include <string>
#include <vector>

#include "SupportDefs.h"

namespace kit_storage {

// The type the database's globs give a leaf name ("" when none matches);
// *ambiguous tells whether several types match it equally well, the one
// returned being the database's first.
std::string TypeOfName(const std::string& name, bool* ambiguous = nullptr);
// The type the database's magic gives a file's first bytes, without a name:
// "application/x-zerosize" for no bytes, "text/plain" for text it knows
// nothing more of, "application/octet-stream" for other data.
std::string TypeOfContent(const void* data, size_t size);
// The type of a file of that name beginning with those bytes as the desktop
// takes it: the name's type, the bytes choosing among several.
std::string TypeOfFile(const std::string& name, const void* data, size_t size);

// The type under its own name, an alias resolved; unchanged when unknown.
std::string CanonicalType(const std::string& type);
// Whether the database describes the type (or it is an alias of one).
bool IsKnownType(const std::string& type);
// Whether `type` is `super` or a kind of it: aliases and sub-class-of
// followed through; every text type is a kind of text/plain and every data
// type of application/octet-stream.
bool TypeIsA(const std::string& type, const std::string& super);
// The database's description of the type in the user's language (LANGUAGE,
// LC_ALL, LC_MESSAGES, LANG), English where it has none in that language.
std::string TypeDescription(const std::string& type);

struct TypeApplication {
  std::string id;    // the desktop entry's id, such as "org.gnome.eog.desktop"
  std::string name;  // its name in the user's language
  bool isDefault = false;
};

// The applications installed for the type, the default first, as the
// desktop decides it (the MimeType= of desktop entries, mimeapps.list): those
// for the type itself, then those for the types it is a kind of.
std::vector<TypeApplication> ApplicationsForType(const std::string& type);

// Starts the application of that desktop-entry id on the file. B_OK once it
// has been started; otherwise an error, with the reason in *reason.
status_t OpenWithApplication(const std::string& id, const std::string& path, std::string* reason);

}  // namespace kit_storage

#endif
