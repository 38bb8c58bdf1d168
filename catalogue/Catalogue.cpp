#include "Catalogue.h"

#include <strings.h>
#include <cstring>

sqlite* db = nullptr;
char* zErrMsg = nullptr;
unsigned char count = 0;

std::string TakeErrorText() {
  std::string text = zErrMsg != nullptr ? zErrMsg : "";
  sqlite_freemem(zErrMsg);
  zErrMsg = nullptr;
  return text;
}

namespace {

const char* SkipSpace(const char* at) {
  while (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r' || *at == '\f')
    ++at;
  return at;
}

// The keyword at `at`, in any letter case, followed by no letter: where it
// ends, or null.
const char* SkipWord(const char* at, const char* word) {
  const size_t length = std::strlen(word);
  if (strncasecmp(at, word, length) != 0)
    return nullptr;
  const char next = at[length];
  return (next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z') || next == '_' ? nullptr
                                                                                     : at + length;
}

// Whether the statement at `at` is the last of its batch and ends a
// transaction: END or COMMIT, TRANSACTION or not, then nothing but a semicolon.
bool ClosesTheBatch(const char* at) {
  at = SkipSpace(at);
  const char* end = SkipWord(at, "END");
  if (end == nullptr)
    end = SkipWord(at, "COMMIT");
  if (end == nullptr)
    return false;
  end = SkipSpace(end);
  if (const char* transaction = SkipWord(end, "TRANSACTION"))
    end = SkipSpace(transaction);
  if (*end == ';')
    end = SkipSpace(end + 1);
  return *end == '\0';
}

}  // namespace

CatalogueError RunBatch(const char* batch, RowSink* sink) {
  const char* failed = nullptr;
  const int code = sqlite_exec_ex(db, batch, sink != nullptr ? RowSink::Callback : nullptr, sink,
                                  &zErrMsg, &failed);
  std::string text = TakeErrorText();
  if (code == SQLITE_OK)
    return {};
  return {code, std::move(text),
          code == SQLITE_ERROR && failed != nullptr && ClosesTheBatch(failed)};
}
