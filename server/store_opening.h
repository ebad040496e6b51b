#pragma once

#include "server/account_store.h"
#include "server/server_options.h"

// The store the options name: PostgreSQL when a database URL is given, else the SQLite file.
// Logs which one (never a password). Throws when it cannot be opened, and NewerSchemaError.
StoreConnections OpenStore(const ServerOptions& options);
