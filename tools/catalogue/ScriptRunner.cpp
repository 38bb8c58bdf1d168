/*
 * Lets SQLite find the statement boundaries. The constructor indexes the line starts once; Run
 * then walks an offset through the text, skipping blanks and comments, compiling one statement,
 * stepping it to its end and going on from the tail SQLite reports. Looked up in the index, that
 * offset gives the line for an error message.
 */
#include "ScriptRunner.h"

#include <sqlite3.h>
#include <algorithm>

namespace {

struct AuthorizerState {
  bool refused = false;
};

// SQLITE_DENY makes the compile fail, and the flag lets Run put its own message in place of
// SQLite's.
int RefuseOtherFiles(void* context, int action, const char*, const char*, const char*,
                     const char*) {
  if (action == SQLITE_ATTACH || action == SQLITE_DETACH) {
    static_cast<AuthorizerState*>(context)->refused = true;
    return SQLITE_DENY;
  }
  return SQLITE_OK;
}

}  // namespace

ScriptRunner::ScriptRunner(std::string name, std::string text)
    : fName(std::move(name)), fText(std::move(text)) {
  fLineStarts.push_back(0);
  for (size_t i = 0; i < fText.size(); i++)
    if (fText[i] == '\n')
      fLineStarts.push_back(i + 1);
}

// Counts the line starts at or before the offset, which is the 1-based line: with starts 0 and 2,
// offset 1 gives 1 and offset 2 gives 2.
int ScriptRunner::LineAt(size_t offset) const {
  return int(std::upper_bound(fLineStarts.begin(), fLineStarts.end(), offset) -
             fLineStarts.begin());
}

size_t ScriptRunner::SkipSpaceAndComments(size_t at) const {
  const size_t n = fText.size();
  while (at < n) {
    char c = fText[at];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      at++;
    } else if (c == '-' && at + 1 < n && fText[at + 1] == '-') {
      size_t e = fText.find('\n', at);
      at = e == std::string::npos ? n : e + 1;
    } else if (c == '/' && at + 1 < n && fText[at + 1] == '*') {
      // The search begins past the opener, so its star cannot also serve as the closer's. An
      // unclosed comment runs to the end of the text.
      size_t e = fText.find("*/", at + 2);
      at = e == std::string::npos ? n : e + 2;
    } else {
      break;
    }
  }
  return at;
}

bool ScriptRunner::Run(sqlite3* db, std::string* error, const Progress& progress) {
  size_t nul = fText.find('\0');
  if (nul != std::string::npos) {
    *error = fName + ":" + std::to_string(LineAt(nul)) + ": the script holds a NUL byte";
    return false;
  }
  AuthorizerState state;
  sqlite3_set_authorizer(db, RefuseOtherFiles, &state);
  const char* base = fText.c_str();
  size_t at = 0;
  bool ok = true;
  while (ok) {
    // Done before compiling, so that an error without an offset names the statement's own line and
    // not that of a comment above it.
    at = SkipSpaceAndComments(at);
    if (at >= fText.size())
      break;
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    state.refused = false;
    // The text ends with a NUL and holds no other: no length, so no copy of it.
    int rc = sqlite3_prepare_v2(db, base + at, -1, &statement, &tail);
    if (rc != SQLITE_OK) {
      int offset = sqlite3_error_offset(db);
      // SQLite counts its offset from the start of the text it was handed, hence the added at; it
      // is -1 when the error has no place there.
      size_t where = offset >= 0 ? at + size_t(offset) : at;
      *error =
          fName + ":" + std::to_string(LineAt(where)) + ": " +
          (state.refused ? "a script may not attach other database files" : sqlite3_errmsg(db));
      ok = false;
      break;
    }
    size_t next = size_t(tail - base);
    if (statement) {
      while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      }
      if (rc != SQLITE_DONE) {
        *error = fName + ":" + std::to_string(LineAt(at)) + ": " + sqlite3_errmsg(db);
        ok = false;
      }
      sqlite3_finalize(statement);
    }
    // A lone ';' compiles to a null statement but still moves the tail; at + 1 makes sure the loop
    // advances.
    at = std::max(next, at + 1);
    if (progress)
      progress(std::min(at, fText.size()), fText.size());
  }
  // The hook points at a local of this call, so it has to go before the return; failed statements
  // leave the loop and pass here too.
  sqlite3_set_authorizer(db, nullptr, nullptr);
  return ok;
}
