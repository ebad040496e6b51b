#pragma once

#include <optional>
#include <string>

// What one load run does: N users in rooms of R, each saying L lines: with W lines in flight
// (each line said once the room's next member has received the sender's line W before), or,
// given a rate, each at that many lines per second whatever the server delivers.
struct LoadPlan {
    std::string protocol = "tovrin";
    unsigned short port = 7069;
    int clients = 1000;
    int roomSize = 10;
    int lines = 200;
    int window = 1;
    double rate = 0;  // lines per second per sender; 0 for the closed loop
    int threads = 4;
    int serverPid = 0;
    int timeoutSeconds = 300;
    int connectWindow = 64;  // log-ons in flight at once, per thread
};

// Reads "--name value" pairs; nullopt (after printing why) for anything it does not know.
std::optional<LoadPlan> ReadLoadPlan(int argc, char** argv);
