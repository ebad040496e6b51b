#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// An IPv4 address and port, in host byte order.
struct LoadEndpoint {
    std::uint32_t address = 0;
    unsigned short port = 0;
};

// What one load run does: N users in rooms of R, each saying L lines: with W lines in flight
// (each line said once the room's next member has received the sender's line W before), or,
// given a rate, each at that many lines per second whatever the server delivers.
//
// Several generator processes can share one run: each takes the users from firstUser on, and
// with a stage folder each waits between stages until the conductor lets it go on.
struct LoadPlan {
    std::string protocol = "tovrin";
    unsigned short port = 7069;
    std::vector<LoadEndpoint> hosts;     // the servers; empty for 127.0.0.1 at port
    std::vector<std::uint32_t> sources;  // source addresses; empty for one loopback each
    bool spreadRooms = false;            // every room on one host, instead of its members over all
    // The rooms' owners log on and make the rooms first, the others log on after: a server
    // that announces each new room to every user then sends far fewer announcements.
    bool roomsFirst = false;
    // A line that never came (a later one of the same sender did) is counted, not a failure.
    bool countLost = false;
    int firstUser = 0;
    int clients = 1000;
    int roomSize = 10;
    int lines = 200;
    int window = 1;
    double rate = 0;  // lines per second per sender; 0 for the closed loop
    int threads = 4;
    int serverPid = 0;
    int timeoutSeconds = 300;    // for each stage
    int connectWindow = 64;      // log-ons in flight at once, per thread
    std::string stageFolder;     // empty for a run that goes through its stages by itself
    double reconnectDelay = -1;  // after talking: seconds before a dropped user logs on again
                                 // at another host; below 0 a drop is a failure

    // The index in hosts of the server this user logs on to first.
    std::size_t HostOf(int user) const;
    LoadEndpoint Host(std::size_t index) const;
};

// Reads "--name value" pairs; nullopt (after printing why) for anything it does not know.
std::optional<LoadPlan> ReadLoadPlan(int argc, char** argv);
