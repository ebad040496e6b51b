#include <QMenu>

#include "app/favorites_menu.h"
#include "app/favorites_menu_style.h"
#include "app/main_frame.h"
#include "session/file_paths.h"
#include "web/web_browser_view.h"

void CMainFrame::BuildFavoritesMenu() {
    qDeleteAll(favoritesMenu_->findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
    favoritesMenu_->clear();
    favoriteUrls_.clear();
    FillFavoritesMenu(paths_.favoritesFolder(), 0, *favoritesMenu_, favoriteUrls_);
    MakeMenuScroll(*favoritesMenu_);
}

// The web column is not given the space: the entry shows where the web view stands.
void CMainFrame::OnFavoriteCommand(int command) {
    const int index = command - kFirstFavoriteCommand;
    if (command > kLastFavoriteCommand || index < 0 || index >= favoriteUrls_.size()) {
        return;
    }
    SetActiveView(webView_);
    webView_->Navigate2(favoriteUrls_.at(index));
}
