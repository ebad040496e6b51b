// One node's bus in a process of its own, for the tests that crash or stop a node: it joins,
// claims the keys it is given (NAME for each KEY, in the online registry), then prints what
// happens, one line each: "joined INCARNATION" (again after each cut-off), "claimed KEY" or
// "taken KEY", "up ID INCARNATION", "down ID INCARNATION", "cutoff". It runs until it is
// killed.
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "server/nats_bus.h"

namespace {

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::vector<std::string> SplitAtCommas(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto comma = std::min(text.find(',', start), text.size());
        items.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

// Tells each new run of this node once the bus counts it live again.
void WatchSelf(asio::steady_timer& timer, NatsBus& bus, std::uint64_t told) {
    timer.expires_after(std::chrono::milliseconds(50));
    timer.async_wait([&timer, &bus, told](std::error_code) {
        std::uint64_t now = told;
        if (bus.StillLive() && bus.self().incarnation != told) {
            now = bus.self().incarnation;
            Say("joined " + std::to_string(now));
        }
        WatchSelf(timer, bus, now);
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: nats_bus_node URL[,URL...] NODE-ID SERVICE [KEY NAME]...\n");
        return 2;
    }
    asio::io_context loop;
    NatsBus bus(loop, NatsBusSettings{SplitAtCommas(argv[1]), argv[2], "127.0.0.1", argv[3]});
    NodeBus::Events events;
    events.nodeUp = [](const LiveNode& node) {
        Say("up " + node.ref.id + " " + std::to_string(node.ref.incarnation));
    };
    events.nodeDown = [](const NodeRef& node) {
        Say("down " + node.id + " " + std::to_string(node.incarnation));
    };
    events.changed = [](Registry, const std::string&, const RegistryEntry*) {};
    events.message = [](const NodeRef&, std::string_view) {};
    events.cutOff = [] { Say("cutoff"); };
    bus.Start(events);
    for (int i = 4; i + 1 < argc; i += 2) {
        bus.Claim(Registry::kOnline, argv[i], argv[i + 1],
                  [key = std::string(argv[i])](bool claimed, std::uint64_t) {
                      Say((claimed ? "claimed " : "taken ") + key);
                  });
    }
    asio::steady_timer timer(loop);
    WatchSelf(timer, bus, 0);
    loop.run();
}
