/*
 * Leads the library's C callback to a virtual call, and TakeRecord's answer back to the library.
 */
#include "RowSink.h"

RecordTexts RecordOfRow(int columns, const char* const* values) {
  RecordTexts record;
  for (int column = 0; column < kRecordColumnCount; ++column) {
    if (const char* value = RowValue(columns, values, column))
      record.field[column] = value;
  }
  return record;
}

int RowSink::Callback(void* sink, int columns, char** values, char**) {
  if (sink == nullptr)
    return 0;
  // The context must have been a RowSink* when it became void*, as this cast adjusts nothing.
  return static_cast<RowSink*>(sink)->TakeRow(columns, values) ? 0 : 1;
}

bool RecordSink::TakeRow(int columns, char** values) {
  return TakeRecord(RecordOfRow(columns, values));
}
