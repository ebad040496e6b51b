#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/session_table.h"
#include "server/store_requests.h"

inline constexpr std::size_t kMaxComplaintTextLength = 4 * 1024;

struct ComplaintForm {
    std::string accused;
    bool nudism = false;
    bool profoundnity = false;
    std::string text;
};

// The parts of a Complaint message: the reasons first, then the free text, the accused last.
// A free text that held the separator arrives as several parts and is joined back; it is cut
// to 4 KiB (before a UTF-8 sequence that would not fit whole).
std::optional<ComplaintForm> ReadComplaintForm(const std::vector<std::string>& parts);

// Files complaints, warns the accused and bans an account at three distinct complainers. A
// complainer's later complaint against the same user replaces the earlier one.
class ComplaintDesk {
  public:
    static constexpr int kComplainersForBan = 3;

    // banish tells a banned user so, ends its session and closes its connection, wherever it
    // is logged on.
    ComplaintDesk(SessionTable& sessions, StoreRequests& store,
                  std::function<void(const std::string& name)> banish)
        : sessions_(sessions), store_(store), banish_(std::move(banish)) {}

    void File(ClientId complainer, const std::vector<std::string>& parts);

  private:
    struct Verdict {
        std::string accused;
        int complainers = 0;
        bool banned = false;  // banned by this complaint
    };
    void Announce(const Verdict& verdict);

    SessionTable& sessions_;
    StoreRequests& store_;
    std::function<void(const std::string& name)> banish_;
};
