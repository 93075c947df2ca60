#pragma once

#include <cstdint>
#include <iosfwd>

#include "db/connection.h"
#include "lib/json.h"
#include "lib/result.h"

namespace velkin {

// Writes the whole database as one pretty JSON document, row by row as it is read:
// "exported_at", "schema_version" and "tables" (every table's rows, members in ascending
// byte order at every level), read in one transaction. No final line feed.
Status write_export_document(Connection& conn, int64_t now_ms, std::ostream& out);

// Empties every table in one transaction; the schema and user_version stay.
Status delete_all_rows(Connection& conn);
// Every setting back to its default; run inside delete_all_rows' transaction.
Status delete_settings(Connection& conn);

}  // namespace velkin
