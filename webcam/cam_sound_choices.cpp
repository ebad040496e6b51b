/*
 * Stores and looks up muted names case-folded, so "Guest" and "GUEST" are one entry.
 */
#include "webcam/cam_sound_choices.h"

void CamSoundChoices::SetMemberMuted(const QString& name, bool muted) {
    if (muted) {
        mutedMembers_.insert(name.toCaseFolded());
    } else {
        mutedMembers_.remove(name.toCaseFolded());
    }
}

bool CamSoundChoices::IsMemberMuted(const QString& name) const {
    return mutedMembers_.contains(name.toCaseFolded());
}
