// The planner of the virtual tables: what a plan costs, and which one to take.
#include "TablePlan.h"

#include "Connection.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <sstream>

namespace sqlite2 {

namespace {

// Costs of plans, in steps of a scan of a table in row order, as measured on
// catalogues of 1,000 to 1,000,000 records: a step over an index entry costs
// kIndexStep; finding a row by its number from an index entry costs kLookup,
// or kFaultingLookup in a file larger than the part of it kept mapped (the
// row's page must be mapped again); SQLite 3 sorting n rows costs about
// kCompare * n * log2(n). A comparison keeps kCompared of the rows, a LIKE or
// GLOB pattern kMatched (a search is meant to narrow), an equality
// kEqualRows of them.
constexpr double kIndexStep = 0.5;
constexpr double kLookup = 4;
constexpr double kFaultingLookup = 30;
constexpr double kCompare = 0.75;
constexpr double kCompared = 0.25;
constexpr double kMatched = 1.0 / 64;
constexpr double kEqualRows = 10;

// The number of entries of a tree, guessed from the path to its first leaf.
double EstimateEntries(const PageFile& file, uint32_t root) {
  constexpr uint32_t kMaxCells = (kPageSize - kPageHeaderSize) / kCellHeaderSize;
  double estimate = 1;
  try {
    uint32_t number = root;
    for (int depth = 0; depth < 64 && number >= 2; ++depth) {
      const uint8_t* page = file.Page(number);
      uint32_t cells = 0, first = 0;
      for (uint32_t offset = file.FirstCell(page); offset != 0 && cells <= kMaxCells; ++cells) {
        CellHeader cell = file.Cell(page, offset);
        if (cells == 0)
          first = cell.leftChild;
        offset = cell.next;
      }
      if (file.RightChild(page) == 0)
        return estimate * std::max<uint32_t>(cells, 1);
      estimate *= cells + 1;
      number = first != 0 ? first : file.RightChild(page);
    }
  } catch (const CorruptError&) {
  }
  return 1000000.0;
}

struct Usable {
  int constraint = 0;
  Condition::Op op = Condition::Op::kEqual;
  int column = 0;
  bool exact = false;  // checked here exactly as SQLite 3 would: it need not check again
};

std::vector<Usable> UsableConditions(const Table* table, sqlite3_index_info* info) {
  std::vector<Usable> usable;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& constraint = info->aConstraint[i];
    if (!constraint.usable || constraint.iColumn < 0 ||
        size_t(constraint.iColumn) >= table->comparable.size())
      continue;
    Usable u;
    u.constraint = i;
    u.column = constraint.iColumn;
    switch (constraint.op) {
      case SQLITE_INDEX_CONSTRAINT_EQ:
        u.op = Condition::Op::kEqual;
        break;
      case SQLITE_INDEX_CONSTRAINT_LT:
        u.op = Condition::Op::kLess;
        break;
      case SQLITE_INDEX_CONSTRAINT_LE:
        u.op = Condition::Op::kLessOrEqual;
        break;
      case SQLITE_INDEX_CONSTRAINT_GT:
        u.op = Condition::Op::kGreater;
        break;
      case SQLITE_INDEX_CONSTRAINT_GE:
        u.op = Condition::Op::kGreaterOrEqual;
        break;
      case SQLITE_INDEX_CONSTRAINT_LIKE:
        u.op = Condition::Op::kLike;
        break;
      case SQLITE_INDEX_CONSTRAINT_GLOB:
        u.op = Condition::Op::kGlob;
        break;
      default:
        continue;
    }
    if (IsComparison(u.op)) {
      const char* collation = sqlite3_vtab_collation(info, i);
      if (!table->comparable[size_t(u.column)] || !collation ||
          sqlite3_stricmp(collation, "BINARY") != 0)
        continue;
      if (u.op == Condition::Op::kEqual && sqlite3_vtab_in(info, i, -1))
        continue;
    }
    // Exact when the right side is known now to be a text this cursor
    // checks, or NULL (which no row matches).
    sqlite3_value* value = nullptr;
    if (sqlite3_vtab_rhs_value(info, i, &value) == SQLITE_OK && value) {
      int type = sqlite3_value_type(value);
      const char* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
      u.exact = type == SQLITE_NULL ||
                (type == SQLITE_TEXT && text &&
                 (IsComparison(u.op) ||
                  sqlite3_value_bytes(value) <=
                      sqlite3_limit(table->db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) &&
                 (u.op != Condition::Op::kGlob || Condition::GlobIsSimple(text)));
    }
    usable.push_back(u);
  }
  return usable;
}

// Whether walking `index` delivers the ORDER BY, sorting the runs of rows
// whose first plan.runColumns index values tie by plan.sort.
bool IndexGivesOrder(const Table* table, const TableIndex& index, const sqlite3_index_info* info,
                     Plan& plan) {
  int n = info->nOrderBy, prefix = 0;
  while (prefix < n && size_t(prefix) < index.columns.size() &&
         info->aOrderBy[prefix].iColumn == index.columns[size_t(prefix)] &&
         !info->aOrderBy[prefix].desc)
    ++prefix;
  if (prefix == 0)
    return false;
  plan.sort.clear();
  for (int k = prefix; k < n; ++k) {
    int column = info->aOrderBy[k].iColumn;
    if (column >= 0 &&
        (size_t(column) >= table->sortable.size() || !table->sortable[size_t(column)]))
      return false;
    plan.sort.push_back({column < 0 ? -1 : column, info->aOrderBy[k].desc != 0});
  }
  plan.runColumns = plan.sort.empty() ? 0 : prefix;
  return true;
}

double SortCost(double rows) { return rows > 1 ? kCompare * rows * std::log2(rows) : 0; }

// The rows the statement takes at most (its LIMIT and OFFSET together), when
// SQLite 3 tells them; a plan that delivers the order stops there.
std::optional<double> RowsTaken(sqlite3_index_info* info) {
  std::optional<double> limit;
  double offset = 0;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& constraint = info->aConstraint[i];
    if (constraint.op != SQLITE_INDEX_CONSTRAINT_LIMIT &&
        constraint.op != SQLITE_INDEX_CONSTRAINT_OFFSET)
      continue;
    sqlite3_value* value = nullptr;
    if (sqlite3_vtab_rhs_value(info, i, &value) != SQLITE_OK || value == nullptr ||
        sqlite3_value_type(value) != SQLITE_INTEGER)
      continue;
    const double n = std::max<double>(0, double(sqlite3_value_int64(value)));
    if (constraint.op == SQLITE_INDEX_CONSTRAINT_LIMIT)
      limit = n;
    else
      offset = n;
  }
  if (limit)
    *limit += offset;
  return limit;
}

}  // namespace

std::string Plan::Text() const {
  std::ostringstream out;
  out << index << ' ' << runColumns << ' ' << used << ' ' << sort.size();
  for (const SortTerm& term : sort)
    out << ' ' << term.column << ' ' << term.descending;
  out << ' ' << arguments.size();
  for (const Argument& argument : arguments)
    out << ' ' << int(argument.op) << ' ' << argument.column;
  return out.str();
}

Plan Plan::FromText(const char* text) {
  Plan plan;
  std::istringstream in(text ? text : "");
  size_t count = 0;
  in >> plan.index >> plan.runColumns >> plan.used >> count;
  plan.sort.resize(in ? count : 0);
  for (SortTerm& term : plan.sort)
    in >> term.column >> term.descending;
  in >> count;
  plan.arguments.resize(in ? count : 0);
  for (Argument& argument : plan.arguments) {
    int op = 0;
    in >> op >> argument.column;
    argument.op = Condition::Op(op);
  }
  return plan;
}

void EstimateCosts(Table* table, const PageFile& file, uint32_t root) {
  table->rows = EstimateEntries(file, root);
  table->readAhead = file.PageCount() > Connection::kMappedPages;
  table->lookup = table->readAhead ? kFaultingLookup : kLookup;
}

int BestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
  const Table* table = static_cast<Table*>(vtab);
  try {
    std::vector<Usable> usable = UsableConditions(table, info);
    const double n = std::max(table->rows, 1.0);
    const bool ordered = info->nOrderBy > 0;
    const std::optional<double> taken = RowsTaken(info);

    // The table in row-number order.
    auto kept = [](const Usable& u) { return IsComparison(u.op) ? kCompared : kMatched; };
    double selected = n;
    for (const Usable& u : usable)
      selected *= kept(u);
    Plan best;
    bool bestOrders = ordered && info->aOrderBy[0].iColumn < 0 && !info->aOrderBy[0].desc;
    double bestWork = n, bestRows = std::max(selected, 1.0);
    double bestTotal = bestWork + (ordered && !bestOrders ? SortCost(bestRows) : 0);

    for (size_t i = 0; i < table->indexes.size(); ++i) {
      const TableIndex& index = table->indexes[i];
      const int first = index.columns[0];
      auto inIndex = [&](int column) {
        return std::find(index.columns.begin(), index.columns.end(), column) != index.columns.end();
      };
      double walked = n, looked = 0, rows = 0;
      bool equal = false;
      for (const Usable& u : usable) {
        if (u.column == first && u.op == Condition::Op::kEqual)
          equal = true;
        else if (u.column == first && IsComparison(u.op))
          walked *= kCompared;
      }
      if (equal)
        walked = std::min(n, kEqualRows);
      looked = walked;
      for (const Usable& u : usable)
        if (inIndex(u.column) && !(u.column == first && IsComparison(u.op)))
          looked *= kept(u);
      rows = looked;
      for (const Usable& u : usable)
        if (!inIndex(u.column))
          rows *= kept(u);
      Plan plan;
      plan.index = int(i);
      bool orders = ordered && IndexGivesOrder(table, index, info, plan);
      // Delivering the order, the walk ends with the last row taken.
      if (orders && taken && rows > *taken) {
        const double part = *taken / rows;
        walked *= part;
        looked *= part;
        rows = *taken;
      }
      double work = walked * kIndexStep + looked * table->lookup + (equal ? std::log2(n) : 0);
      double total = work + (ordered && !orders ? SortCost(std::max(rows, 1.0)) : 0);
      if (total < bestTotal) {
        best = plan;
        bestOrders = orders;
        bestWork = work;
        bestRows = std::max(rows, 1.0);
        bestTotal = total;
      }
    }

    // Every usable condition is checked by the cursor, whatever the plan.
    for (size_t k = 0; k < usable.size(); ++k) {
      auto& usage = info->aConstraintUsage[usable[k].constraint];
      usage.argvIndex = int(k) + 1;
      usage.omit = usable[k].exact;
      best.arguments.push_back({usable[k].op, usable[k].column});
    }
    best.used = 0;
    for (uint32_t column = 0; column < 64; ++column)
      if (info->colUsed & (sqlite3_uint64(1) << column))
        best.used = column + 1;
    if (info->colUsed >> 63)
      best.used = UINT32_MAX;

    info->idxNum = 0;
    info->idxStr = sqlite3_mprintf("%s", best.Text().c_str());
    if (!info->idxStr)
      return SQLITE_NOMEM;
    info->needToFreeIdxStr = 1;
    info->orderByConsumed = bestOrders;
    info->estimatedCost = bestWork;
    info->estimatedRows = sqlite3_int64(bestRows);
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  }
  return SQLITE_OK;
}

}  // namespace sqlite2
