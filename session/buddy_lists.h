#pragma once

#include <QString>

// What the dispatch asks of the buddy and watcher files: a watcher to keep, and the lists to
// send after each room list.
class BuddyLists {
  public:
    virtual ~BuddyLists() = default;
    virtual void AddWatcher(const QString& name) = 0;
    virtual void SendBuddyList() = 0;
    virtual void SendWatcherList() = 0;
};
