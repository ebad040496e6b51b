#include "session/buddy_book.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "protocol/client_messages.h"
#include "session/message_sender.h"
#include "session/session_state.h"

namespace {
// The list files are sent newest line first.
QStringList Reversed(const QStringList& names) {
    QStringList reversed;
    reversed.reserve(names.size());
    std::reverse_copy(names.cbegin(), names.cend(), std::back_inserter(reversed));
    return reversed;
}

std::vector<std::string> Bytes(const MessageSender& sender, const QStringList& names) {
    std::vector<std::string> bytes;
    bytes.reserve(std::size_t(names.size()));
    for (const auto& name : names) {
        bytes.push_back(sender.WireBytes(name));
    }
    return bytes;
}
}  // namespace

BuddyBook::BuddyBook(const FilePaths& paths, const SessionState& session, MessageSender& sender)
    : files_(paths, session), session_(session), sender_(sender) {}

void BuddyBook::AddWatcher(const QString& name) {
    files_.AddWatcher(name);
}

void BuddyBook::SendBuddyList() {
    buddyNames_ = Reversed(files_.ReadBuddyFile().value_or(QStringList()));
    if (!buddyNames_.isEmpty()) {
        sender_.SendToServer(ComposeBuddyList(Bytes(sender_, buddyNames_)));
    }
}

void BuddyBook::SendWatcherList() {
    const QStringList watchers = Reversed(files_.ReadWatcherFile().value_or(QStringList()));
    if (!watchers.isEmpty()) {
        sender_.SendToServer(ComposeWatcherList(Bytes(sender_, watchers)));
    }
}

BuddyBook::Adding BuddyBook::AddBuddy(const QString& name) {
    if (name.compare(session_.userName, Qt::CaseInsensitive) == 0 ||
        buddyNames_.contains(name, Qt::CaseInsensitive)) {
        return Adding::Refused;
    }
    if (!files_.AppendToBuddyFile(name)) {
        return Adding::FileNotWritten;
    }
    buddyNames_.prepend(name);
    sender_.SendToServer(ComposeAddBuddy(sender_.WireBytes(name)));
    return Adding::Added;
}

void BuddyBook::RemoveBuddy(const QString& name) {
    files_.RemoveFromBuddyFile(name);
    buddyNames_.removeIf(
        [&name](const QString& known) { return known.compare(name, Qt::CaseInsensitive) == 0; });
    sender_.SendToServer(ComposeRemoveBuddy(sender_.WireBytes(name)));
}
