#pragma once

// The pages of the information tab control, as the pages themselves switch them.
class InfoPages {
  public:
    virtual ~InfoPages() = default;
    virtual void ShowPage(int page) = 0;
    virtual void HidePage(int page) = 0;
    // Makes a tab current without the change handling of a user's tab click: the caller
    // hides and shows the pages itself.
    virtual void SelectTabQuietly(int page) = 0;
};

namespace info_page {
inline constexpr int kRoomInfo = 0;
inline constexpr int kMembersInfo = 1;
inline constexpr int kBuddyList = 2;
}  // namespace info_page
