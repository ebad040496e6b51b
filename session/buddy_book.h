#pragma once

#include <QStringList>

#include "session/buddy_files.h"
#include "session/buddy_lists.h"

class FilePaths;
class MessageSender;
struct SessionState;

// The user's buddies and watchers as their files hold them, and the messages about them: the
// lists sent after each room list, and adding and removing a buddy. The buddy page shows
// what it keeps.
class BuddyBook : public BuddyLists {
  public:
    enum class Adding { Added, Refused, FileNotWritten };

    BuddyBook(const FilePaths& paths, const SessionState& session, MessageSender& sender);

    void AddWatcher(const QString& name) override;
    // Sends the buddy file, newest line first, and keeps its names.
    void SendBuddyList() override;
    void SendWatcherList() override;

    // Appends the name to the buddy file and tells the server. The user's own name and known
    // buddies are refused.
    Adding AddBuddy(const QString& name);
    // Rewrites the buddy file without the name in any case, forgets it and tells the server.
    void RemoveBuddy(const QString& name);

    // The buddies as the buddy file holds them, in reverse file order.
    const QStringList& buddyNames() const { return buddyNames_; }

  private:
    BuddyFiles files_;
    const SessionState& session_;
    MessageSender& sender_;
    QStringList buddyNames_;
};
