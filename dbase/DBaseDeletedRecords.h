// The records a dBASE table marks deleted ('*' as their first byte), found
// by reading the tables' records in blocks without parsing a field. Plain
// C++, no VTK.
#ifndef DBaseDeletedRecords_h
#define DBaseDeletedRecords_h

#include <cstdint>
#include <vector>

namespace kartovex::dbase
{
class TableReader;
}

namespace kartovex::dbase
{
/**
 * The indices (ascending) of the records of the open table that are marked
 * deleted. False when a block of records cannot be read (the table's
 * GetProblem() says why).
 */
bool FindDeletedRecords(kartovex::dbase::TableReader& table, std::vector<std::int64_t>& deleted);
}

#endif
