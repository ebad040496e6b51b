// tovrin, the reference chat server: the chat state on one event loop, the connections' sockets
// on it or on threads of their own, SQLite or PostgreSQL for what lasts.
#include <asio/io_context.hpp>
#include <asio/signal_set.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>

#include "server/chat_listener.h"
#include "server/chat_service.h"
#include "server/connection_loops.h"
#include "server/hash_workers.h"
#include "server/node_bus_opening.h"
#include "server/password_hasher.h"
#include "server/server_log.h"
#include "server/server_options.h"
#include "server/sqlite_to_pg.h"
#include "server/store_opening.h"
#include "server/store_thread.h"

namespace {

// At most this many hashes run in parallel; a third waits for a free thread.
constexpr std::size_t kHashThreads = 2;
// Differs from 1, for other failures to serve, and 2, for options that gave neither a server to
// run nor an answer.
constexpr int kNewerDatabaseStatus = 3;
constexpr auto kShutdownGrace = std::chrono::seconds(5);

// The count leaves out the chat state's own thread: 4 is logged as "4 threads serve the
// connections, one more the chat state".
std::string ThreadsNote(const ConnectionLoops& loops) {
    const std::size_t threads = loops.threadCount();
    return threads == 0 ? std::string("one thread serves the chat and the connections")
                        : std::to_string(threads) +
                              " threads serve the connections, one more the chat state";
}

ServiceSettings SettingsFrom(const ServerOptions& options) {
    return {options.messageOfTheDay, options.serverHosts, options.createAccountAtLogOn};
}

// Builds the server from locals, each handed the ones above it that it needs, so their order
// matters: destruction runs backwards, with the listener gone before the connection loops, those
// before the service, and the event loop last. Blocks until the loop stops; a failure on the way
// leaves as an exception, which main turns into an exit status.
int Serve(const ServerOptions& options) {
    const PasswordHasher hasher(options.hashCost);
    // The hint tells Asio that a single thread will run this loop.
    asio::io_context loop(1);
    HashWorkers workers(loop, kHashThreads);
    StoreThread storeThread(loop, OpenStore(options));
    const auto bus = OpenNodeBus(loop, options);
    ChatService service(loop, storeThread, hasher, workers, SettingsFrom(options), bus.get());
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(options.listenAddress),
                                           options.port);
    ConnectionLoops connectionLoops(loop, options.threads);
    service.BroadcastThrough(connectionLoops);
    service.FanOutRoomsThrough(connectionLoops);
    ChatListener listener(
        loop, service, connectionLoops, endpoint,
        {options.maxConnections, options.maxConnectionsPerAddress, options.logOnTimeout});
    listener.Start();
    // Asked of the listener because port 0 in the options lets the system choose the port.
    const auto bound = listener.localEndpoint();
    LogEvent("listening on " + bound.address().to_string() + ":" + std::to_string(bound.port()));
    LogEvent(ThreadsNote(connectionLoops));
    if (options.createAccountAtLogOn) {
        LogEvent("development switch on: unknown names create accounts at log-on");
    }

    asio::signal_set signals(loop, SIGINT, SIGTERM);
    asio::steady_timer lastCall(loop);
    // One wait takes one signal: a second one during the shutdown is still caught by the set, but
    // starts nothing.
    signals.async_wait([&](const std::error_code& error, int signal) {
        if (error) {
            return;
        }
        LogEvent("signal " + std::to_string(signal) + ": shutting down");
        // Two things can now end the loop, whichever comes first: the listener reporting that it
        // has stopped, or five seconds passing.
        lastCall.expires_after(kShutdownGrace);
        lastCall.async_wait([&](const std::error_code& waitError) {
            // Cancelling the timer completes this wait with an error, so only a grace time that
            // really ran out stops the loop here.
            if (!waitError) {
                loop.stop();
            }
        });
        // The connection loops keep waiting for sockets: the event loop ends once all closed.
        listener.Stop([&] {
            lastCall.cancel();
            loop.stop();
        });
    });
    // The handlers above capture locals by reference, which holds because they run inside this
    // call, while the frame still exists.
    loop.run();
    LogEvent("stopped");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // By default, writing to a socket whose peer has gone would end the process; ignored, the
    // write returns an error instead.
    std::signal(SIGPIPE, SIG_IGN);
    // A write past the file-size limit then fails like one on a full disk, and the server goes on.
    std::signal(SIGXFSZ, SIG_IGN);
    const auto parsed = ParseServerOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::fputs(parsed.message.c_str(), parsed.answered ? stdout : stderr);
        return parsed.answered ? 0 : 2;
    }
    // A migration replaces serving: its result becomes the exit status and no listener is opened.
    if (!parsed.options->migrateSqliteFrom.empty()) {
        return MigrateSqliteToPg(parsed.options->migrateSqliteFrom, parsed.options->databaseUrl);
    }
    // Handlers are tried in order, so the newer-schema one stands first to get its own status
    // before the general one can match.
    try {
        return Serve(*parsed.options);
    } catch (const NewerSchemaError& error) {
        LogEvent(std::string("cannot serve: ") + error.what() + "; the database is left as it is");
        return kNewerDatabaseStatus;
    } catch (const std::exception& error) {
        LogEvent(std::string("cannot serve: ") + error.what());
        return 1;
    }
}
