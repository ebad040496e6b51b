#include "server/complaint_desk.h"

#include "protocol/client_messages.h"
#include "protocol/message_codes.h"
#include "protocol/text_case.h"
#include "server/account_name_rules.h"
#include "server/server_log.h"

std::optional<ComplaintForm> ReadComplaintForm(const std::vector<std::string>& parts) {
    if (parts.size() < 3) {
        return std::nullopt;
    }
    ComplaintForm form;
    form.accused = parts.back();
    const std::size_t textEnd = parts.size() - 1;
    std::size_t next = 1;
    for (; next + 1 < textEnd; ++next) {
        if (EqualsIgnoringCase(parts[next], "nudism")) {
            form.nudism = true;
        } else if (EqualsIgnoringCase(parts[next], "profoundnity")) {
            form.profoundnity = true;
        } else {
            break;
        }
    }
    for (std::size_t i = next; i < textEnd; ++i) {
        form.text += (i == next ? "" : std::string(kFieldSeparator)) + parts[i];
    }
    return form;
}

void ComplaintDesk::File(ClientId complainer, const std::vector<std::string>& parts) {
    const auto form = ReadComplaintForm(parts);
    if (!form || !IsAcceptableName(form->accused)) {
        return;
    }
    const auto accused = store_.Find(form->accused);
    if (!accused) {
        return;
    }
    const int complainers = store_.File({sessions_.Find(complainer)->accountId, accused->id,
                                         form->nudism, form->profoundnity, form->text});
    LogEvent("complaint against " + Printable(accused->name) + ", " + std::to_string(complainers) +
             " distinct complainers");
    const ClientId accusedId = sessions_.OnlineId(accused->name);
    if (accusedId != 0) {
        sessions_.Send(accusedId,
                       ComposeMessage(codes::kComplaintCount, {std::to_string(complainers)}));
    }
    if (complainers < kComplainersForBan || accused->banned) {
        return;
    }
    store_.Ban(accused->id);
    LogEvent("banned " + Printable(accused->name));
    if (accusedId != 0) {
        sessions_.Send(accusedId, codes::kBanned);
        banish_(accusedId);
    }
}
