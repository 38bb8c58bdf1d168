// Where the rows of a batch go. The runner hands the sink to sqlite_exec as its
// context pointer, and RowSink::Callback, the library's row callback, passes
// each row on to it: whatever takes rows says so by what it is, not by a mode
// set beside it.
#ifndef MORVANE_CATALOGUE_ROWSINK_H
#define MORVANE_CATALOGUE_ROWSINK_H

#include <functional>
#include <utility>

#include "RecordTexts.h"

// Value `index` of a delivered row, or null where the row has fewer values (a
// catalogue of another shape) or the value is NULL.
inline const char* RowValue(int columns, const char* const* values, int index) {
  return values != nullptr && index < columns ? values[index] : nullptr;
}

// A delivered row as a record, by position: absent and NULL values read as the
// empty text. The record views the row's texts, which must outlive it.
RecordTexts RecordOfRow(int columns, const char* const* values);

class RowSink {
 public:
  virtual ~RowSink() = default;

  // One row: `columns` values, null for NULL, living only during the call.
  // False stops the batch, which then fails with SQLITE_ABORT.
  virtual bool TakeRow(int columns, char** values) = 0;

  // The library's row callback, for a sink carried in its context pointer
  // (null: the row goes nowhere).
  static int Callback(void* sink, int columns, char** values, char** names);
};

// Takes every row as a record (RecordOfRow).
class RecordSink : public RowSink {
 public:
  // False stops the batch, as TakeRow's does.
  virtual bool TakeRecord(const RecordTexts& record) = 0;
  bool TakeRow(int columns, char** values) final;
};

// Sinks made of a function, for callers that need no class of their own.
class RowsTo final : public RowSink {
 public:
  using Function = std::function<bool(int columns, char** values)>;
  explicit RowsTo(Function function) : fFunction(std::move(function)) {}
  bool TakeRow(int columns, char** values) override { return fFunction(columns, values); }

 private:
  Function fFunction;
};

class RecordsTo final : public RecordSink {
 public:
  using Function = std::function<bool(const RecordTexts& record)>;
  explicit RecordsTo(Function function) : fFunction(std::move(function)) {}
  bool TakeRecord(const RecordTexts& record) override { return fFunction(record); }

 private:
  Function fFunction;
};

#endif
