#include "server/store_opening.h"

#include "server/pg_account_store.h"
#include "server/pg_connection.h"
#include "server/server_log.h"
#include "server/sqlite_account_store.h"

StoreConnections OpenStore(const ServerOptions& options) {
    if (!options.databaseUrl.empty()) {
        LogEvent("database: PostgreSQL " + WithoutPassword(options.databaseUrl));
        return OpenPgStore(options.databaseUrl);
    }
    LogEvent("database: SQLite " + Printable(options.databasePath));
    return OpenSqliteStore(options.databasePath);
}
