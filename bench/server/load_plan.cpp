#include "load_plan.h"

#include <cstdio>
#include <functional>
#include <map>

namespace {
const char* const kUsage =
    "usage: chat_load [--protocol tovrin|irc] [--port P] [--clients N] [--room-size R]\n"
    "                 [--lines L] [--threads T] [--server-pid PID] [--timeout S]\n"
    "                 [--connect-window W] [--window LINES] [--rate LINES_PER_S]\n";

using Setter = std::function<void(LoadPlan&, const std::string&)>;

const std::map<std::string, Setter>& Setters() {
    static const std::map<std::string, Setter> setters = {
        {"--protocol", [](LoadPlan& p, const std::string& v) { p.protocol = v; }},
        {"--port",
         [](LoadPlan& p, const std::string& v) {
             p.port = static_cast<unsigned short>(std::stoi(v));
         }},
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
    };
    return setters;
}
}  // namespace

std::optional<LoadPlan> ReadLoadPlan(int argc, char** argv) {
    LoadPlan plan;
    for (int i = 1; i < argc; i += 2) {
        const auto setter = Setters().find(argv[i]);
        if (setter == Setters().end() || i + 1 == argc) {
            std::fputs(kUsage, stderr);
            return std::nullopt;
        }
        try {
            setter->second(plan, argv[i + 1]);
        } catch (const std::exception&) {
            std::fprintf(stderr, "not a number for %s: %s\n", argv[i], argv[i + 1]);
            return std::nullopt;
        }
    }
    if (plan.clients < 2 || plan.roomSize < 2 || plan.lines < 0 || plan.threads < 1 ||
        plan.connectWindow < 1 || plan.window < 1 || plan.rate < 0) {
        std::fputs("needs at least 2 clients, rooms of at least 2 and one thread\n", stderr);
        return std::nullopt;
    }
    return plan;
}
