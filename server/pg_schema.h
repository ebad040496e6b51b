#pragma once

#include "server/pg_connection.h"

// The PostgreSQL schema, versioned in the table schema_version. Names are unique by the
// same case-fold as in the SQLite store (ASCII letters only), through fold_name().
inline constexpr int kPgSchemaVersion = 1;

// Creates the schema in an empty database or migrates it forward, inside the transaction the
// caller has begun; nodes that start together take turns. Throws NewerSchemaError, touching
// nothing, when the database is newer than this program.
void BringPgSchemaUpToDate(PgConnection& connection);
