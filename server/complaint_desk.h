#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/account_store.h"
#include "server/session_table.h"

struct ComplaintForm {
    std::string accused;
    bool nudism = false;
    bool profoundnity = false;
    std::string text;
};

// The parts of a Complaint message: the reasons first, then the free text, the accused last.
// A free text that held the separator arrives as several parts and is joined back.
std::optional<ComplaintForm> ReadComplaintForm(const std::vector<std::string>& parts);

// Files complaints, warns the accused and bans an account at three distinct complainers.
class ComplaintDesk {
  public:
    static constexpr int kComplainersForBan = 3;

    // banish ends the session of a banned user and closes its connection.
    ComplaintDesk(SessionTable& sessions, AccountStore& store, std::function<void(ClientId)> banish)
        : sessions_(sessions), store_(store), banish_(std::move(banish)) {}

    void File(ClientId complainer, const std::vector<std::string>& parts);

  private:
    SessionTable& sessions_;
    AccountStore& store_;
    std::function<void(ClientId)> banish_;
};
