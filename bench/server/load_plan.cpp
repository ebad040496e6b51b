/*
 * Turns command-line options into a checked LoadPlan and works out which server each user goes to.
 * ReadLoadPlan looks each name up in a table of setters, which write straight into the plan and
 * throw on values they cannot read; it checks the plan as a whole only after the last pair. HostOf
 * divides by roomSize, so it relies on those checks.
 */
#include "load_plan.h"

#include <arpa/inet.h>

#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>

namespace {
const char* const kUsage =
    "usage: chat_load [--protocol tovrin|irc] [--port P] [--clients N] [--room-size R]\n"
    "                 [--lines L] [--threads T] [--server-pid PID] [--timeout S]\n"
    "                 [--connect-window W] [--window LINES] [--rate LINES_PER_S]\n"
    "                 [--hosts ADDRESS:PORT,...] [--spread users|rooms] [--bind ADDRESS,...]\n"
    "                 [--first-user I] [--stage-folder DIR] [--reconnect-delay S]\n"
    "                 [--rooms-first yes|no] [--count-lost yes|no]\n";

// Empty items are dropped: "a,,b" gives "a" and "b", and an empty text gives an empty list. When
// no comma is left, find returns npos, which min cuts to the text's length, so the last item is
// taken and the next start lies past the end.
std::vector<std::string> SplitAtCommas(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto comma = std::min(text.find(',', start), text.size());
        if (comma > start) {
            items.push_back(text.substr(start, comma - start));
        }
        start = comma + 1;
    }
    return items;
}

// Gives the address in host byte order, as LoadEndpoint keeps it. Host names are refused, since
// inet_pton reads only numeric addresses; the exception ends up as ReadLoadPlan's message.
std::uint32_t ParseAddress(const std::string& text) {
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1) {
        throw std::invalid_argument(text);
    }
    return ntohl(address.s_addr);
}

LoadEndpoint ParseEndpoint(const std::string& text) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) {
        throw std::invalid_argument(text);
    }
    return {ParseAddress(text.substr(0, colon)),
            static_cast<unsigned short>(std::stoi(text.substr(colon + 1)))};
}

using Setter = std::function<void(LoadPlan&, const std::string&)>;

// Built once, on the first call. If an option is repeated, the last value holds, except for
// --hosts and --bind, whose setters add to a list.
const std::map<std::string, Setter>& Setters() {
    static const std::map<std::string, Setter> setters = {
        {"--protocol", [](LoadPlan& p, const std::string& v) { p.protocol = v; }},
        {"--port",
         [](LoadPlan& p, const std::string& v) {
             p.port = static_cast<unsigned short>(std::stoi(v));
         }},
        {"--hosts",
         [](LoadPlan& p, const std::string& v) {
             for (const auto& host : SplitAtCommas(v)) {
                 p.hosts.push_back(ParseEndpoint(host));
             }
         }},
        {"--bind",
         [](LoadPlan& p, const std::string& v) {
             for (const auto& source : SplitAtCommas(v)) {
                 p.sources.push_back(ParseAddress(source));
             }
         }},
        {"--spread",
         [](LoadPlan& p, const std::string& v) {
             if (v != "users" && v != "rooms") {
                 throw std::invalid_argument(v);
             }
             p.spreadRooms = v == "rooms";
         }},
        {"--rooms-first",
         [](LoadPlan& p, const std::string& v) {
             if (v != "yes" && v != "no") {
                 throw std::invalid_argument(v);
             }
             p.roomsFirst = v == "yes";
         }},
        {"--count-lost",
         [](LoadPlan& p, const std::string& v) {
             if (v != "yes" && v != "no") {
                 throw std::invalid_argument(v);
             }
             p.countLost = v == "yes";
         }},
        {"--first-user", [](LoadPlan& p, const std::string& v) { p.firstUser = std::stoi(v); }},
        {"--clients", [](LoadPlan& p, const std::string& v) { p.clients = std::stoi(v); }},
        {"--room-size", [](LoadPlan& p, const std::string& v) { p.roomSize = std::stoi(v); }},
        {"--lines", [](LoadPlan& p, const std::string& v) { p.lines = std::stoi(v); }},
        {"--threads", [](LoadPlan& p, const std::string& v) { p.threads = std::stoi(v); }},
        {"--server-pid", [](LoadPlan& p, const std::string& v) { p.serverPid = std::stoi(v); }},
        {"--timeout", [](LoadPlan& p, const std::string& v) { p.timeoutSeconds = std::stoi(v); }},
        {"--window", [](LoadPlan& p, const std::string& v) { p.window = std::stoi(v); }},
        {"--rate", [](LoadPlan& p, const std::string& v) { p.rate = std::stod(v); }},
        {"--connect-window",
         [](LoadPlan& p, const std::string& v) { p.connectWindow = std::stoi(v); }},
        {"--stage-folder", [](LoadPlan& p, const std::string& v) { p.stageFolder = v; }},
        {"--reconnect-delay",
         [](LoadPlan& p, const std::string& v) { p.reconnectDelay = std::stod(v); }},
    };
    return setters;
}
}  // namespace

// Spread over users, a room's members take consecutive hosts starting at one that moves on
// with each room, so that most rooms span several hosts and their owners (the rooms' homes)
// are spread evenly too.
std::size_t LoadPlan::HostOf(int user) const {
    // With 3 hosts and rooms of 10, user 12 has room 1 and seat 2: (1 + 2) % 3 picks host 0, or 1
    // % 3 picks host 1 when whole rooms are spread.
    const std::size_t count = hosts.empty() ? 1 : hosts.size();
    const auto room = static_cast<std::size_t>(user / roomSize);
    const auto seat = static_cast<std::size_t>(user % roomSize);
    return (spreadRooms ? room : room + seat) % count;
}

LoadEndpoint LoadPlan::Host(std::size_t index) const {
    return hosts.empty() ? LoadEndpoint{INADDR_LOOPBACK, port} : hosts[index % hosts.size()];
}

std::optional<LoadPlan> ReadLoadPlan(int argc, char** argv) {
    LoadPlan plan;
    // Names stand at odd positions, each followed by its value. A name without a value is caught
    // by i + 1 == argc before the value is read.
    for (int i = 1; i < argc; i += 2) {
        const auto setter = Setters().find(argv[i]);
        if (setter == Setters().end() || i + 1 == argc) {
            std::fputs(kUsage, stderr);
            return std::nullopt;
        }
        try {
            setter->second(plan, argv[i + 1]);
        } catch (const std::exception&) {
            std::fprintf(stderr, "not a valid value for %s: %s\n", argv[i], argv[i + 1]);
            return std::nullopt;
        }
    }
    // Checked after all pairs, as options come in any order. A window of 0 would start no lines in
    // the closed loop, and a connect window of 0 would let nobody connect.
    if (plan.clients < 2 || plan.roomSize < 2 || plan.lines < 0 || plan.threads < 1 ||
        plan.connectWindow < 1 || plan.window < 1 || plan.rate < 0) {
        std::fputs("needs at least 2 clients, rooms of at least 2 and one thread\n", stderr);
        return std::nullopt;
    }
    // Rooms and seats come from the user's index alone, so a range starting inside a room would
    // leave that room without its owner. With rooms of 10, 20 is accepted and 25 is not.
    if (plan.firstUser < 0 || plan.firstUser % plan.roomSize != 0) {
        std::fputs("the first user must begin a room: a multiple of the room size\n", stderr);
        return std::nullopt;
    }
    return plan;
}
