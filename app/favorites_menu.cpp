#include "app/favorites_menu.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include "app/internet_shortcut.h"

namespace {
const QString kShortcutEnding = QStringLiteral(".url");
const char* const kCommandProperty = "favoriteCommand";

bool IsShortcut(const FolderEntry& entry) {
    return !entry.hidden && !entry.system && !entry.directory &&
           entry.name.endsWith(kShortcutEnding, Qt::CaseSensitive);
}

// Where a name goes among sorted names: after every name that compares less or equal
// ignoring case, so that equal names keep their enumeration order.
qsizetype SortedPosition(const QStringList& names, const QString& name) {
    qsizetype position = 0;
    while (position < names.size() && name.compare(names.at(position), Qt::CaseInsensitive) >= 0) {
        ++position;
    }
    return position;
}

void AddEntry(QMenu& menu, const QString& name, int index) {
    const int command = kFirstFavoriteCommand + index;
    QAction* entry = menu.addAction(name);
    entry->setProperty(kCommandProperty, command);
    entry->setEnabled(command <= kLastFavoriteCommand);
}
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
    // No folder: an empty name must not stand for the root folder.
    if (folder.isEmpty()) {
        return firstIndex;
    }
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const std::optional<QList<FolderEntry>> entries = list(base);
    if (!entries) {
        return firstIndex;
    }

    QStringList names;
    QStringList urls;
    for (const FolderEntry& entry : *entries) {
        if (!IsShortcut(entry)) {
            continue;
        }
        const QString name = entry.name.chopped(kShortcutEnding.size());
        const qsizetype position = SortedPosition(names, name);
        names.insert(position, name);
        urls.insert(position, ReadShortcutUrl(base + entry.name));
    }
    favoriteUrls.append(urls);
    for (qsizetype position = 0; position < names.size(); ++position) {
        AddEntry(menu, names.at(position), firstIndex + int(position));
    }

    int count = firstIndex + int(names.size());
    QStringList folders;
    for (const FolderEntry& entry : *entries) {
        if (!entry.directory) {
            continue;
        }
        auto* popup = new QMenu(entry.name, &menu);
        const int next = FillFavoritesMenu(base + entry.name, count, *popup, favoriteUrls, list);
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

int FavoriteCommand(const QAction& action) {
    return action.property(kCommandProperty).toInt();
}
