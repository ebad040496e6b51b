/*
 * Turns the command line into ServerOptions, or into a message to show instead. ParseServerOptions
 * walks the arguments once, looks up each option that takes a value in the table of ValueOptions
 * and lets its setter parse, check and store the value that follows. Rules that span several
 * options are checked only after the walk, so the order of the options does not matter to them. A
 * refusal drops the half-filled options and returns the reason with the usage text.
 */
#include "server/server_options.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <string_view>
#include <thread>

#include "server/node_bus_codec.h"

namespace {

constexpr std::size_t kMaxThreads = 64;

const char* const kUsage =
    "usage: tovrin [options]\n"
    "  --listen ADDRESS         address to listen on (default 127.0.0.1)\n"
    "  --port PORT              port to listen on, 0 for any free one (default 7069)\n"
    "  --database PATH          SQLite database file, created when missing (default "
    "tovrin.sqlite)\n"
    "  --database-url URL       PostgreSQL connection URI or keyword string, in place of\n"
    "                           --database (e.g. postgresql://tovrin@localhost/tovrin)\n"
    "  --migrate-sqlite FILE    copy the SQLite database FILE into the empty PostgreSQL\n"
    "                           database of --database-url, then end\n"
    "  --motd TEXT              message of the day sent after each log-on\n"
    "  --server-hosts A,B,...   server hosts sent after each log-on\n"
    "  --max-connections N      connections served at once (default 4096)\n"
    "  --max-connections-per-address N\n"
    "                           connections served at once from one remote address "
    "(default 128)\n"
    "  --log-on-timeout SECONDS closes a connection that has not logged on in this time "
    "(default 600)\n"
    "  --threads N              threads serving the connections (default: the number of cores,\n"
    "                           at most 8); with more than one, the chat state has a thread\n"
    "                           of its own beside them\n"
    "  --create-account-at-log-on\n"
    "                           development only: an unknown name logging on creates the "
    "account\n"
    "  --password-hash-cost interactive|minimal\n"
    "                           argon2id cost; minimal is for tests and benchmarks only\n"
    "  --cluster URL[,URL...]   join the other nodes of one service over these NATS servers\n"
    "                           (nats://HOST:PORT, tried in order); needs --database-url\n"
    "  --node-id NAME           this node's name in the service (letters, digits, '_' and '-',\n"
    "                           at most 64); needed with --cluster\n"
    "  --public-address HOST    what clients reach this node at (at most 19 characters;\n"
    "                           default the --listen address, needed when that is a wildcard)\n"
    "  --version                show the version\n"
    "  --help                   show this text\n"
    "exit status: 0 stopped, 1 cannot serve, 2 bad options, 3 database newer than this "
    "program\n";

// Accepts text only when the whole of it is a number that fits the type: for the 16-bit port
// "7069" passes, while "70000" overflows, "80x" leaves a rest and "" has no digits. from_chars
// takes no leading space or plus sign, and a minus only for signed types.
template <typename Number>
bool ParseNumber(const std::string& text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Empty items are dropped, so "a,,b," gives a and b, while "" or "," gives an empty list.
std::vector<std::string> SplitAtCommas(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a further comma find returns npos; the minimum turns that into the end of the
        // text, so the last item is still taken and start then moves past the end, which stops the
        // loop.
        const auto comma = std::min(text.find(',', start), text.size());
        if (comma > start) {
            items.push_back(text.substr(start, comma - start));
        }
        start = comma + 1;
    }
    return items;
}

// Checks only the prefix and that something follows it, not the host or the port.
bool IsNatsUrl(const std::string& url) {
    constexpr std::string_view kScheme = "nats://";
    return url.starts_with(kScheme) && url.size() > kScheme.size();
}

bool IsWildcardAddress(const std::string& address) {
    return address == "0.0.0.0" || address == "::" || address == "[::]";
}

// The cluster options belong together: a node of a service needs its name and the shared
// database, and a public address it can give to clients.
std::string ClusterRefusal(ServerOptions& options) {
    if (options.clusterUrls.empty()) {
        if (!options.nodeId.empty() || !options.publicAddress.empty()) {
            return "--node-id and --public-address need --cluster";
        }
        return "";
    }
    if (options.databaseUrl.empty()) {
        return "--cluster needs --database-url: every node shares the PostgreSQL database";
    }
    if (options.nodeId.empty()) {
        return "--cluster needs --node-id";
    }
    if (options.publicAddress.empty()) {
        if (IsWildcardAddress(options.listenAddress) ||
            !IsValidPublicAddress(options.listenAddress)) {
            return "--cluster needs --public-address when listening on " + options.listenAddress;
        }
        // Written back into the options, so that once --cluster is accepted the public address is
        // set whether or not it was given.
        options.publicAddress = options.listenAddress;
    }
    return "";
}

using ValueSetter = std::function<bool(ServerOptions&, const std::string&)>;

// Maps each option that takes a value to its setter, which returns false to refuse the value. A
// setter may store before it checks, since a refusal discards the options. The map is built on the
// first call and shared by later ones.
const std::map<std::string, ValueSetter>& ValueOptions() {
    static const std::map<std::string, ValueSetter> setters = {
        {"--listen",
         [](ServerOptions& o, const std::string& v) {
             o.listenAddress = v;
             return !v.empty();
         }},
        {"--port", [](ServerOptions& o, const std::string& v) { return ParseNumber(v, o.port); }},
        {"--database",
         [](ServerOptions& o, const std::string& v) {
             o.databasePath = v;
             return !v.empty();
         }},
        {"--database-url",
         [](ServerOptions& o, const std::string& v) {
             // The later checks read an empty URL as no PostgreSQL database, so an empty value is
             // refused here rather than taken as unset.
             o.databaseUrl = v;
             return !v.empty();
         }},
        {"--migrate-sqlite",
         [](ServerOptions& o, const std::string& v) {
             o.migrateSqliteFrom = v;
             return !v.empty();
         }},
        {"--motd",
         [](ServerOptions& o, const std::string& v) {
             o.messageOfTheDay = v;
             return true;
         }},
        {"--server-hosts",
         [](ServerOptions& o, const std::string& v) {
             o.serverHosts = SplitAtCommas(v);
             return true;
         }},
        {"--max-connections",
         [](ServerOptions& o, const std::string& v) {
             return ParseNumber(v, o.maxConnections) && o.maxConnections > 0;
         }},
        {"--max-connections-per-address",
         [](ServerOptions& o, const std::string& v) {
             return ParseNumber(v, o.maxConnectionsPerAddress) && o.maxConnectionsPerAddress > 0;
         }},
        {"--log-on-timeout",
         [](ServerOptions& o, const std::string& v) {
             long long seconds = 0;
             if (!ParseNumber(v, seconds) || seconds <= 0) {
                 return false;
             }
             o.logOnTimeout = std::chrono::seconds(seconds);
             return true;
         }},
        {"--threads",
         [](ServerOptions& o, const std::string& v) {
             return ParseNumber(v, o.threads) && o.threads > 0 && o.threads <= kMaxThreads;
         }},
        {"--cluster",
         [](ServerOptions& o, const std::string& v) {
             o.clusterUrls = SplitAtCommas(v);
             // A value of only commas leaves no URL, and all_of is true for an empty list, so
             // emptiness needs its own test.
             return !o.clusterUrls.empty() &&
                    std::all_of(o.clusterUrls.begin(), o.clusterUrls.end(), IsNatsUrl);
         }},
        {"--node-id",
         [](ServerOptions& o, const std::string& v) {
             o.nodeId = v;
             return IsValidNodeId(v);
         }},
        {"--public-address",
         [](ServerOptions& o, const std::string& v) {
             o.publicAddress = v;
             return IsValidPublicAddress(v);
         }},
        {"--password-hash-cost",
         [](ServerOptions& o, const std::string& v) {
             // Checked first, because the line that stores the cost would take any other word for
             // interactive.
             if (v != "interactive" && v != "minimal") {
                 return false;
             }
             o.hashCost = v == "minimal" ? HashCost::kMinimal : HashCost::kInteractive;
             return true;
         }},
    };
    return setters;
}

ParsedOptions Refused(const std::string& why) {
    return {std::nullopt, why + "\n" + kUsage};
}

}  // namespace

// hardware_concurrency may return 0 when the number of cores is unknown; the lower bound makes
// that one thread. 4 cores give 4, 16 give 8.
std::size_t DefaultThreadCount() {
    constexpr std::size_t kMostByDefault = 8;
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostByDefault);
}

// When an option is given twice the later value wins. --help and --version answer as soon as they
// are reached: a bad option before them is refused first, and what comes after them is not looked
// at.
ParsedOptions ParseServerOptions(const std::vector<std::string>& arguments) {
    ServerOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (name == "--help") {
            return {std::nullopt, kUsage, true};
        }
        if (name == "--version") {
            return {std::nullopt, "tovrin " OVALO_VERSION "\n", true};
        }
        if (name == "--create-account-at-log-on") {
            options.createAccountAtLogOn = true;
            continue;
        }
        const auto setter = ValueOptions().find(name);
        if (setter == ValueOptions().end()) {
            return Refused("unknown option " + name);
        }
        // Tested before the value is read, as the increment below would otherwise step past the
        // last argument.
        if (i + 1 == arguments.size()) {
            return Refused("missing value for " + name);
        }
        // The increment consumes the value, so it is not taken for an option itself: in "--motd
        // --help" the message is "--help".
        if (!setter->second(options, arguments[++i])) {
            return Refused("bad value for " + name);
        }
    }
    // Checked after the loop so that either of the two options may come first.
    if (!options.migrateSqliteFrom.empty() && options.databaseUrl.empty()) {
        return Refused("--migrate-sqlite needs --database-url");
    }
    if (const std::string refusal = ClusterRefusal(options); !refusal.empty()) {
        return Refused(refusal);
    }
    return {options, ""};
}
