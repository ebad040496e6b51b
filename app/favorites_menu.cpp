#include "app/favorites_menu.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSet>
#include <algorithm>

#include "app/internet_shortcut.h"

namespace {
const QString kShortcutEnding = QStringLiteral(".url");
const char* const kCommandProperty = "favoriteCommand";

bool IsShortcut(const FolderEntry& entry) {
    return !entry.hidden && !entry.system && !entry.directory &&
           entry.name.endsWith(kShortcutEnding, Qt::CaseSensitive);
}

bool NameBefore(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

// Where a name goes among sorted names: after every name that compares less or equal
// ignoring case, so that equal names keep their enumeration order.
qsizetype SortedPosition(const QStringList& names, const QString& name) {
    return std::upper_bound(names.begin(), names.end(), name, NameBefore) - names.begin();
}

// The shortcut names of a folder without their ending, sorted ignoring case, equal names in
// enumeration order.
QStringList SortedShortcutNames(const QList<FolderEntry>& entries) {
    QStringList names;
    for (const FolderEntry& entry : entries) {
        if (IsShortcut(entry)) {
            names.append(entry.name.chopped(kShortcutEnding.size()));
        }
    }
    std::stable_sort(names.begin(), names.end(), NameBefore);
    return names;
}

// The same folder under whatever links lead to it; the path itself when it does not resolve
// (a lister that is not the file system's).
QString FolderIdentity(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
}

void AddEntry(QMenu& menu, const QString& name, int index) {
    const int command = kFirstFavoriteCommand + index;
    QAction* entry = menu.addAction(name);
    entry->setProperty(kCommandProperty, command);
    entry->setEnabled(command <= kLastFavoriteCommand);
}

// One walk of a Favorites tree, with the folders it has entered.
class FavoritesWalk {
  public:
    FavoritesWalk(QStringList& favoriteUrls, const FolderLister& list)
        : favoriteUrls_(favoriteUrls), list_(list) {}

    int Fill(const QString& folder, int firstIndex, QMenu& menu, int depth) {
        // No folder: an empty name must not stand for the root folder.
        if (folder.isEmpty() || depth > kMaxFavoritesDepth || firstIndex >= kMaxFavoriteEntries) {
            return firstIndex;
        }
        const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        if (!Enter(base)) {
            return firstIndex;
        }
        const std::optional<QList<FolderEntry>> entries = list_(base);
        if (!entries) {
            return firstIndex;
        }
        const int count = AddShortcuts(base, *entries, firstIndex, menu);
        return AddFolders(base, *entries, count, menu, depth);
    }

  private:
    // False when the folder was entered before, by this path or another.
    bool Enter(const QString& folder) {
        const QString identity = FolderIdentity(folder);
        if (entered_.contains(identity)) {
            return false;
        }
        entered_.insert(identity);
        return true;
    }

    int AddShortcuts(const QString& base, const QList<FolderEntry>& entries, int firstIndex,
                     QMenu& menu) {
        const QStringList names = SortedShortcutNames(entries);
        const int added = int(std::min<qsizetype>(names.size(), kMaxFavoriteEntries - firstIndex));
        for (int i = 0; i < added; ++i) {
            favoriteUrls_.append(ReadShortcutUrl(base + names.at(i) + kShortcutEnding));
            AddEntry(menu, names.at(i), firstIndex + i);
        }
        return firstIndex + added;
    }

    int AddFolders(const QString& base, const QList<FolderEntry>& entries, int firstIndex,
                   QMenu& menu, int depth) {
        int count = firstIndex;
        QStringList folders;
        for (const FolderEntry& entry : entries) {
            if (count >= kMaxFavoriteEntries) {
                break;
            }
            if (!entry.directory) {
                continue;
            }
            auto* popup = new QMenu(entry.name, &menu);
            const int next = Fill(base + entry.name, count, *popup, depth + 1);
            if (next == count) {
                delete popup;
                continue;
            }
            count = next;
            const qsizetype position = SortedPosition(folders, entry.name);
            folders.insert(position, entry.name);
            // Popups come first: the action now at this position is a later popup, the first
            // shortcut, or none (the popup goes last).
            menu.insertMenu(menu.actions().value(int(position)), popup);
        }
        return count;
    }

    QStringList& favoriteUrls_;
    const FolderLister& list_;
    QSet<QString> entered_;
};
}  // namespace

std::optional<QList<FolderEntry>> ListFolderUnsorted(const QString& folder) {
    const QDir dir(folder);
    if (!dir.exists()) {
        return std::nullopt;
    }
    QList<FolderEntry> entries;
    const QFileInfoList infos = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& info : infos) {
        entries.append({.name = info.fileName(),
                        .directory = info.isDir(),
                        .hidden = info.isHidden(),
                        .system = !info.isFile() && !info.isDir()});
    }
    return entries;
}

int FillFavoritesMenu(const QString& folder, int firstIndex, QMenu& menu, QStringList& favoriteUrls,
                      const FolderLister& list) {
    return FavoritesWalk(favoriteUrls, list).Fill(folder, firstIndex, menu, 0);
}

int FavoriteCommand(const QAction& action) {
    return action.property(kCommandProperty).toInt();
}
