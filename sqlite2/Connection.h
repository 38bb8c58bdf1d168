// An open version-2 database: the file, mapped read-only, and an SQLite 3
// connection (in memory) in which every table of the file appears under its
// own name as a virtual table whose rows are read from the file on demand.
#ifndef MORVANE_SQLITE2_CONNECTION_H
#define MORVANE_SQLITE2_CONNECTION_H

#include "PageFile.h"
#include "Schema.h"
#include "sqlite.h"

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace sqlite2 {

class Connection {
 public:
  // Regions of the file kept mapped (see PageFile::ReleaseMappingEvery).
  static constexpr uint32_t kMappedRegions = 4;
  static constexpr uint32_t kMappedPages = kMappedRegions * PageFile::kRegionPages;

  // Opens path read-only; a missing file is not created. On failure returns
  // null with the reason in error and its result code in code.
  static std::unique_ptr<Connection> Open(const char* path, std::string& error, int& code);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs a batch of statements; see sqlite_exec_ex. failed is set to the
  // start of the statement that failed, null when none did.
  int Exec(const char* sql, sqlite_callback callback, void* context, std::string& error,
           const char*& failed);

  // From any thread: the batch running, or the next one to start, ends with
  // SQLITE_INTERRUPT at its next check (see sqlite_interrupt).
  void Interrupt() { fInterrupted.store(true, std::memory_order_relaxed); }
  // Checked between statements and rows, by the engine every few hundred of
  // its steps, and by the virtual tables' walks, which may pass over many
  // rows before they find one to deliver.
  bool Interrupted() const { return fInterrupted.load(std::memory_order_relaxed); }

  // For the virtual tables, valid while a batch runs.
  const PageFile& File() const { return fFile; }
  const SchemaEntry& Entry(size_t index) const { return fSchema[index]; }
  size_t EntryCount() const { return fSchema.size(); }
  void NoteCorrupt() { fCorrupt = true; }
  // While a virtual table declares its columns, SQLite 3 asks the
  // authorizer about its own bookkeeping; that is allowed.
  void SetDeclaring(bool declaring) { fDeclaring = declaring; }
  bool FromMap(const uint8_t* p) const { return p >= fMap && p < fMap + fMapSize; }

 private:
  Connection() = default;

  enum class LockResult { kHeld, kBusy, kUnsupported };
  LockResult Lock();
  void Unlock();
  // Brings the mapping and the schema up to date with the file.
  int Refresh(std::string& error);
  int Load(off_t size, std::string& error);
  void Unmap();
  // Throws CorruptError when the free list's counts do not add up.
  void CheckFreeList() const;
  int Run(const char* sql, sqlite_callback callback, void* context, std::string& error,
          const char*& failed);
  static int Authorize(void* self, int action, const char*, const char*, const char*, const char*);

  int fFd = -1;
  uint8_t* fMap = nullptr;
  size_t fMapSize = 0;
  PageFile fFile;
  bool fLoaded = false;
  off_t fSize = 0;
  uint32_t fCookie = 0;
  std::vector<SchemaEntry> fSchema;
  sqlite3* fDb = nullptr;
  bool fCorrupt = false;
  bool fWriteDenied = false;
  bool fDeclaring = false;
  int fDepth = 0;                         // batches running, counting those run from callbacks
  std::atomic<bool> fInterrupted{false};  // until the outermost batch it ends
};

}  // namespace sqlite2

#endif
