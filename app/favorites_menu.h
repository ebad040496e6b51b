#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QAction;
class QMenu;

// The commands of the Favorites entries: entry i of the whole menu tree has command
// kFirstFavoriteCommand + i. Entries past kLastFavoriteCommand are shown disabled.
inline constexpr int kFirstFavoriteCommand = 3584;
inline constexpr int kLastFavoriteCommand = 4095;
// The most entries numbered over the whole tree. Entries past kLastFavoriteCommand cannot be
// chosen: as many of them as there are commands are kept, shown disabled, so that a long
// folder shows it holds more; the walk reads no shortcut and enters no folder after them.
inline constexpr int kMaxFavoriteEntries = 2 * (kLastFavoriteCommand - kFirstFavoriteCommand + 1);
// Folders nested deeper than this below the Favorites folder are not walked.
inline constexpr int kMaxFavoritesDepth = 32;

// One entry of a folder as its enumeration gives it.
struct FolderEntry {
    QString name;
    bool directory = false;
    bool hidden = false;
    // Neither a regular file nor a directory (devices, pipes, sockets, dangling links).
    bool system = false;
};

// The entries of a folder in enumeration order, without "." and ".."; nullopt when the
// folder cannot be enumerated.
using FolderLister = std::function<std::optional<QList<FolderEntry>>(const QString& folder)>;

// The file system's own order (QDir unsorted); hidden as the platform has it (on Linux, a
// name starting with ".").
std::optional<QList<FolderEntry>> ListFolderUnsorted(const QString& folder);

// Fills `menu` from `folder` and everything below it: first one popup per sub-folder whose
// sub-tree holds a shortcut, then one entry per internet shortcut (a file, neither hidden
// nor system, whose name ends in ".url" exactly), each group sorted ignoring case with equal
// names in enumeration order. Shortcuts are numbered from `firstIndex` on, depth-first, and
// their addresses appended to `favoriteUrls` in that order (it holds the addresses numbered
// before `firstIndex`). Returns the next free index; `firstIndex` when the folder is empty or
// cannot be enumerated. Each folder is walked once however many links lead to it, down to
// kMaxFavoritesDepth, and numbering stops at kMaxFavoriteEntries.
int FillFavoritesMenu(const QString& folder, int firstIndex, QMenu& menu, QStringList& favoriteUrls,
                      const FolderLister& list = ListFolderUnsorted);

// The command of a Favorites entry; 0 for any other action.
int FavoriteCommand(const QAction& action);
