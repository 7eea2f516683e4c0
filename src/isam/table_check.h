// The integrity check of a table, run by support staff (qxisam check) and by the engine's own
// tests after every batch of changes. It reads the files through TableReader and changes
// nothing. It verifies the data header, the record free chain, every index header, every B-tree
// invariant (one leaf depth of at most 8, PageSize div 2 to PageSize entries in every page but
// the root, keys ascending under the index's order, each subtree within its separators),
// EntryCount, the page free chain (no page lost or used twice), that every entry refers to a
// live record and every live record has exactly one entry in every index, that a live record's
// first four bytes are zero (the access layer takes any other value for a free-chain link, so
// such a record reads as freed), and that the dialog file NAME.DIA is one the next open accepts:
// an empty journal, a station area, or a journal whose records replay.
#ifndef QX_ISAM_TABLE_CHECK_H_
#define QX_ISAM_TABLE_CHECK_H_

#include <cstdint>
#include <string>
#include <vector>

namespace qx::isam {

struct IndexFigures {
  int32_t entries = 0;  // entries found in the tree
  int32_t pages = 0;    // pages found in the tree
  int depth = 0;        // levels of the tree
};

struct TableCheckResult {
  bool readable = false;  // false: the table could not be read at all
  std::string read_error;
  std::vector<std::string> findings;  // one line per inconsistency
  int32_t records_allocated = 0;
  int32_t live_records = 0;
  int32_t free_records = 0;
  std::vector<IndexFigures> indexes;
  std::string dialog;  // what the dialog file holds, in words ("none" when there is none)
  bool journal_pending = false;  // the dialog file holds journal records the next open replays

  // True when the table was read and nothing is wrong with it.
  bool clean() const { return readable && findings.empty(); }
};

// How much a check asks of a table. Every table the access layer keeps has each live record
// listed once in every index and a live record's first four bytes zero; the engine itself asks
// neither (its indexes may hold keys of any reference), so its own tests check the structure.
enum class CheckScope {
  kTable,      // the structure, and records and indexes agreeing as the access layer keeps them
  kStructure,  // the files, chains, trees and dialog file only
};

// Checks the table `table_name` (a base name as the engine takes it).
TableCheckResult CheckTable(const std::string& table_name, CheckScope scope = CheckScope::kTable);

}  // namespace qx::isam

#endif  // QX_ISAM_TABLE_CHECK_H_
