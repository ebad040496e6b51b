#pragma once

#include <string>

// Copies a SQLite database of the current schema into an empty PostgreSQL database, in one
// transaction and keeping every id, then compares the row counts of each table and prints
// them. A target that already holds accounts, buddies or complaints is refused; on any failure
// the target is left as it was. Returns the program's exit status.
int MigrateSqliteToPg(const std::string& sqlitePath, const std::string& url);
