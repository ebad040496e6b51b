/*
 * Makes the members list's row icon from the person image, at one fixed size and colour.
 */
#include "panes/members_image.h"

#include "panes/buddy_images.h"

namespace {
const QSize kMemberImageSize(20, 18);
const QColor kMemberColour(135, 206, 250);
}  // namespace

QIcon MemberIcon() {
    return QIcon(PersonImage(kMemberImageSize, kMemberColour));
}
