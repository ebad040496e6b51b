#pragma once

#include <QSet>
#include <QString>

// Whose camera sound the user has muted, and whether all of it is, for the whole run: a
// member muted stays muted when the camera closes and opens again (another room, a rejoin).
// Names are compared ignoring letter case.
class CamSoundChoices {
  public:
    void SetMemberMuted(const QString& name, bool muted);
    bool IsMemberMuted(const QString& name) const;
    void SetAllMuted(bool muted) { allMuted_ = muted; }
    bool allMuted() const { return allMuted_; }
    // Whether the member's sound is to be played now.
    bool IsHeard(const QString& name) const { return !allMuted_ && !IsMemberMuted(name); }

  private:
    QSet<QString> mutedMembers_;
    bool allMuted_ = false;
};
