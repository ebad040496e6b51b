/*
 * Turns a complaint message into a stored complaint and bans the accused once enough distinct
 * users have complained. File parses and checks the message, then hands the store a job that
 * records it and decides on a ban; the job's verdict comes back to Announce, which tells the
 * accused the count and passes a new ban on.
 */
#include "server/complaint_desk.h"

#include "protocol/client_messages.h"
#include "protocol/message_codes.h"
#include "protocol/text_case.h"
#include "server/account_name_rules.h"
#include "server/server_log.h"

namespace {
bool IsUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

void CutToMaxLength(std::string& text) {
    if (text.size() <= kMaxComplaintTextLength) {
        return;
    }
    std::size_t end = kMaxComplaintTextLength;
    // The byte at end is the first to be dropped. If it continues a character, the cut moves back
    // to that character's first byte, so no partial UTF-8 sequence remains.
    while (end > 0 && IsUtf8Continuation(text[end])) {
        --end;
    }
    text.resize(end);
}
}  // namespace

std::optional<ComplaintForm> ReadComplaintForm(const std::vector<std::string>& parts) {
    if (parts.size() < 3) {
        return std::nullopt;
    }
    ComplaintForm form;
    form.accused = parts.back();
    const std::size_t textEnd = parts.size() - 1;
    std::size_t next = 1;
    // The last part before the accused is kept as text even if it reads like a flag: with
    // "nudism", "nudism", "Bob" after the code, the first sets the flag and the second is the
    // text.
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
        // Text containing the separator was split into parts, so it is joined again.
        form.text += (i == next ? "" : std::string(kFieldSeparator)) + parts[i];
    }
    CutToMaxLength(form.text);
    return form;
}

void ComplaintDesk::File(ClientId complainer, const std::vector<std::string>& parts) {
    auto form = ReadComplaintForm(parts);
    if (!form || !IsAcceptableName(form->accused)) {
        return;
    }
    const std::string task = "file a complaint against " + Printable(form->accused);
    store_.Run(
        complainer, task,
        [complainerId = sessions_.Find(complainer)->accountId,
         form = std::move(*form)](AccountStore& store) -> std::optional<Verdict> {
            const auto accused = store.Find(form.accused);
            if (!accused) {
                return std::nullopt;
            }
            Verdict verdict{accused->name, store.File({complainerId, accused->id, form.nudism,
                                                       form.profoundnity, form.text})};
            // An account already banned gets no second ban or announcement, though its count still
            // grows.
            verdict.banned = verdict.complainers >= kComplainersForBan && !accused->banned;
            if (verdict.banned) {
                store.Ban(accused->id);
            }
            return verdict;
        },
        [this](ChatSession&, std::optional<std::optional<Verdict>> verdict) {
            // The inner optional is empty when no account has the accused's name.
            if (verdict && *verdict) {
                Announce(**verdict);
            }
        });
}

void ComplaintDesk::Announce(const Verdict& verdict) {
    LogEvent("complaint against " + Printable(verdict.accused) + ", " +
             std::to_string(verdict.complainers) + " distinct complainers");
    sessions_.SendToUser(verdict.accused, ComposeMessage(codes::kComplaintCount,
                                                         {std::to_string(verdict.complainers)}));
    if (!verdict.banned) {
        return;
    }
    LogEvent("banned " + Printable(verdict.accused));
    banish_(verdict.accused);
}
