// Opens a database from the fuzzer's bytes, runs the program's batches on it
// and checks its structure. Seed it with the catalogue fixtures:
//   bin/sqlite2_fuzz -max_len=70000 CORPUS ../shared/fixtures/catalogue
#include "Check.h"
#include "sqlite.h"

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

static char gPath[] = "/tmp/sqlite2-fuzz-XXXXXX";

static const char* DatabasePath() {
  static bool made = [] {
    int fd = mkstemp(gPath);
    if (fd < 0)
      abort();
    close(fd);
    atexit([] { unlink(gPath); });
    return true;
  }();
  (void)made;
  return gPath;
}

static volatile size_t gDelivered;

static int Touch(void*, int columns, char** values, char** names) {
  // Reads every delivered byte, as the program's row handler copies them.
  size_t sum = 0;
  for (int k = 0; k < columns; ++k) {
    for (const char* p = values[k]; p && *p; ++p)
      sum += size_t(*p);
    for (const char* p = names[k]; p && *p; ++p)
      sum += size_t(*p);
  }
  gDelivered = gDelivered + sum;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kBatches[] = {
      "BEGIN TRANSACTION; SELECT COUNT(*) FROM FILE_EXTENSIONS; COMMIT; END TRANSACTION;",
      "BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS ORDER BY EXTENSION, DESCRIPTION; "
      "COMMIT; END TRANSACTION;",
      "BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS WHERE MIME_TYPE LIKE 'image/%' "
      "ORDER BY EXTENSION; COMMIT; END TRANSACTION;",
      "BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS GROUP BY EXTENSION HAVING COUNT(*) > 1; "
      "COMMIT; END TRANSACTION;",
      "SELECT * FROM OTHER; SELECT rowid, * FROM FILE_EXTENSIONS WHERE rowid > 3;",
      // The index walks and the conditions checked on the records.
      "SELECT * FROM FILE_EXTENSIONS WHERE EXTENSION LIKE '%z_p%' ORDER BY EXTENSION, "
      "DESCRIPTION;",
      "SELECT * FROM FILE_EXTENSIONS WHERE EXTENSION = 'txt' ORDER BY EXTENSION, DESCRIPTION;",
      "SELECT DESCRIPTION FROM FILE_EXTENSIONS WHERE EXTENSION >= 'b' AND EXTENSION < 'q' "
      "AND DESCRIPTION GLOB '*a*' ORDER BY EXTENSION, MIME_TYPE DESC;",
  };
  const char* path = DatabasePath();
  FILE* file = fopen(path, "wb");
  if (!file)
    abort();
  if (size)
    fwrite(data, 1, size, file);
  fclose(file);

  sqlite2::CheckDatabase(data, size);
  sqlite* db = sqlite_open(path, 0, nullptr);
  if (!db)
    return 0;
  for (const char* batch : kBatches) {
    char* error = nullptr;
    sqlite_exec(db, batch, Touch, nullptr, &error);
    sqlite_freemem(error);
  }
  sqlite_close(db);
  return 0;
}
