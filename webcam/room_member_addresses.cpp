/*
 * Keeps the addresses of each member with an open camera view and decides from them which viewers
 * are admitted. View calls update this map first and are then passed on to the grid. When a change
 * may have taken an address away, narrowed is emitted last, so a listener that calls Admits sees
 * the new state.
 */
#include "webcam/room_member_addresses.h"

#include <QHostInfo>

namespace {
// Names differing only in letter case share one entry.
QString Key(const QString& name) {
    return name.toLower();
}

// A dual-stack socket reports an IPv4 peer as a mapped IPv6 address; the conversion makes it equal
// to the plain IPv4 one.
bool SameAddress(const QHostAddress& a, const QHostAddress& b) {
    return a.isEqual(b, QHostAddress::ConvertV4MappedToIPv4);
}
}  // namespace

void RoomMemberAddresses::OpenCamView(const QString& address, const QString& name) {
    // Read before Resolve, which inserts the key. A new name only adds addresses, but a known one
    // has its old addresses replaced, so viewers may lose admission.
    const bool known = members_.contains(Key(name));
    Resolve(address, Key(name));
    grid_.OpenCamView(address, name);
    if (known) {
        emit narrowed();
    }
}

void RoomMemberAddresses::Resolve(const QString& address, const QString& key) {
    const QHostAddress literal(address);
    if (!literal.isNull()) {
        members_.insert(key, {literal});
        return;
    }
    // An empty list marks a member without a known address: it admits no one, and it lets the
    // lookup below fill it in.
    members_.insert(key, {});
    if (address.isEmpty()) {
        return;
    }
    QHostInfo::lookupHost(address, this, [this, key](const QHostInfo& info) {
        // The member may have left, or come back from elsewhere, while the name resolved.
        auto member = members_.find(key);
        // Skips a member who has left, and keeps a literal address set meanwhile. A failed lookup
        // brings no addresses, so the list stays empty.
        if (member != members_.end() && member->isEmpty()) {
            *member = info.addresses();
        }
    });
}

void RoomMemberAddresses::CloseCamView(const QString& name) {
    members_.remove(Key(name));
    grid_.CloseCamView(name);
    emit narrowed();
}

void RoomMemberAddresses::CloseAllCamViews() {
    members_.clear();
    grid_.CloseAllCamViews();
    emit narrowed();
}

void RoomMemberAddresses::SetCamViewerUserName(const QString& name) {
    grid_.SetCamViewerUserName(name);
}

// Viewers on this machine's loopback addresses are admitted even when no member is listed.
bool RoomMemberAddresses::Admits(const QHostAddress& viewer) const {
    for (const QHostAddress& own :
         {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}) {
        if (SameAddress(viewer, own)) {
            return true;
        }
    }
    for (const QList<QHostAddress>& addresses : members_) {
        for (const QHostAddress& member : addresses) {
            if (SameAddress(viewer, member)) {
                return true;
            }
        }
    }
    return false;
}
