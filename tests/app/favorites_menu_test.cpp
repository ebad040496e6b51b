/*
 * Builds Favorites folders, on disk or as made-up listings, fills a menu from them and compares
 * the menu, the addresses and the next free number. The menu is turned into one line of text, so
 * order, nesting, command numbers and disabled items are checked together. The folder lister is
 * passed in as a function, which lets the tests fix the enumeration order, record which folders
 * are walked and supply endless or very large folders. Commands start at 3584, and an item's
 * command minus 3584 is its index in the address list.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>

#include "app/favorites_menu.h"
#include "tests/support/qt_printers.h"

namespace {

// A file or folder of a Favorites tree. Paths ending in "/" are folders; paths starting
// with "|" are named pipes. A shortcut without content gets the address
// "http://example.test/" + its path.
struct TreeEntry {
    QString path;
    QByteArray content;
};

struct FavoritesCase {
    const char* name;
    std::vector<TreeEntry> tree;
    // Entry names that the enumeration gives first, in this order, in whatever folder.
    QStringList enumerationOrder;
    // Each menu item as "text=command", a popup as "text{...}", disabled items with "(off)".
    QString menu;
    // In order of command number, which can differ from the order in the menu.
    QStringList urls;
};

// Googletest finds this overload by its name and prints the case's name in place of its raw bytes.
void PrintTo(const FavoritesCase& tableCase, std::ostream* out) {
    *out << tableCase.name;
}

// Calls itself for each popup, so a whole tree ends up on one line, as in "Sub{three=3586}
// one=3584 two=3585". A popup has no number of its own, and "(off)" can follow popups as well as
// items.
QString Described(const QMenu& menu) {
    QStringList items;
    for (const QAction* action : menu.actions()) {
        QString item = action->menu()
                           ? action->text() + "{" + Described(*action->menu()) + "}"
                           : action->text() + "=" + QString::number(FavoriteCommand(*action));
        items << (action->isEnabled() ? item : item + "(off)");
    }
    return items.join(' ');
}

// The ending "/" is tested first, then the leading "|"; anything else becomes a shortcut file
// whose parent folders are made on the way. A failed ASSERT leaves only this helper, so the
// calling test goes on and fails again in its comparisons.
void Create(const QDir& root, const TreeEntry& entry) {
    if (entry.path.endsWith('/')) {
        root.mkpath(entry.path);
        return;
    }
    if (entry.path.startsWith('|')) {
        // The pipe's parent folder is not created here, so it has to exist already.
        ASSERT_EQ(mkfifo(QFile::encodeName(root.filePath(entry.path.mid(1))).constData(), 0600), 0);
        return;
    }
    const QString file = root.filePath(entry.path);
    root.mkpath(QFileInfo(file).path());
    QFile shortcut(file);
    ASSERT_TRUE(shortcut.open(QIODevice::WriteOnly));
    // Empty content means the default address, so a case that needs a shortcut without one must
    // give a file that has other lines.
    shortcut.write(entry.content.isEmpty() ? "[InternetShortcut]\r\nURL=http://example.test/" +
                                                 entry.path.toUtf8() + "\r\n"
                                           : entry.content);
}

// The real enumeration, with the named entries moved to the front in the given order.
FolderLister EnumeratingFirst(const QStringList& order) {
    // The order is copied into the lister, which can then be used after the caller's list is gone.
    return [order](const QString& folder) {
        std::optional<QList<FolderEntry>> entries = ListFolderUnsorted(folder);
        if (entries) {
            // The sort has to be stable: entries that are not named share one rank and keep the
            // order the real enumeration gave them.
            std::stable_sort(entries->begin(), entries->end(),
                             [&order](const FolderEntry& a, const FolderEntry& b) {
                                 const auto rank = [&order](const FolderEntry& entry) {
                                     const qsizetype at = order.indexOf(entry.name);
                                     // With the order {"b.url", "A.url"}, these two rank 0 and 1
                                     // and everything else ranks 2, behind them.
                                     return at < 0 ? order.size() : at;
                                 };
                                 return rank(a) < rank(b);
                             });
        }
        return entries;
    };
}

class FavoritesMenuTable : public ::testing::TestWithParam<FavoritesCase> {};

TEST_P(FavoritesMenuTable, FillsTheMenuAndTheAddresses) {
    const FavoritesCase& tableCase = GetParam();
    QTemporaryDir folder;
    for (const TreeEntry& entry : tableCase.tree) {
        Create(QDir(folder.path()), entry);
    }
    QMenu menu;
    QStringList urls;
    const int next = FillFavoritesMenu(folder.path(), 0, menu, urls,
                                       EnumeratingFirst(tableCase.enumerationOrder));
    EXPECT_EQ(Described(menu), tableCase.menu);
    EXPECT_EQ(urls, tableCase.urls);
    // Numbering started at 0, so the next free number equals the count of addresses.
    EXPECT_EQ(next, urls.size());
}

// The beginning of the address that Create writes by default, so the expected address is this plus
// the path.
const QString kSite = QStringLiteral("http://example.test/");

// Shortcuts are numbered in sorted order, before the subfolders beside them, while folders are
// numbered in enumeration order although the menu sorts them. In the Zeta case, Zeta is enumerated
// first and z gets 3584, then alpha's b 3585, Alpha's a 3586 and finally d in its subfolder Deep
// 3587; the menu still shows alpha, Alpha, Zeta. Names that differ only in case count as equal and
// keep their enumeration order, which the first two cases show from both sides.
INSTANTIATE_TEST_SUITE_P(
    Cases, FavoritesMenuTable,
    ::testing::Values(
        FavoritesCase{"EqualNamesKeepTheEnumerationOrder",
                      {{"b.url"}, {"A.url"}, {"a.url"}},
                      {"b.url", "A.url", "a.url"},
                      "A=3584 a=3585 b=3586",
                      {kSite + "A.url", kSite + "a.url", kSite + "b.url"}},
        FavoritesCase{"EqualNamesTheOtherWayRound",
                      {{"b.url"}, {"A.url"}, {"a.url"}},
                      {"a.url", "b.url", "A.url"},
                      "a=3584 A=3585 b=3586",
                      {kSite + "a.url", kSite + "A.url", kSite + "b.url"}},
        FavoritesCase{"TheEndingRespectsCase",
                      {{"Site.URL"}, {"Site.url"}, {"notes.txt"}},
                      {},
                      "Site=3584",
                      {kSite + "Site.url"}},
        FavoritesCase{"HiddenAndSystemShortcutsAreLeftOutHiddenFoldersAreNot",
                      {{".secret.url"}, {"|pipe.url"}, {".hidden/x.url"}, {"dir.url/y.url"}},
                      {"dir.url", ".hidden"},
                      ".hidden{x=3585} dir.url{y=3584}",
                      {kSite + "dir.url/y.url", kSite + ".hidden/x.url"}},
        FavoritesCase{"FoldersComeFirstAndFoldersWithoutShortcutsAreLeftOut",
                      {{"top.url"}, {"News/x.url"}, {"Empty/"}, {"Nest/Inner/"}},
                      {},
                      "News{x=3585} top=3584",
                      {kSite + "top.url", kSite + "News/x.url"}},
        FavoritesCase{"NumberedOverTheWholeTree",
                      {{"one.url"}, {"two.url"}, {"Sub/three.url"}},
                      {},
                      "Sub{three=3586} one=3584 two=3585",
                      {kSite + "one.url", kSite + "two.url", kSite + "Sub/three.url"}},
        FavoritesCase{"FoldersSortedButNumberedDepthFirstInEnumerationOrder",
                      {{"Zeta/z.url"}, {"Alpha/a.url"}, {"Alpha/Deep/d.url"}, {"alpha/b.url"}},
                      {"Zeta", "alpha", "Alpha"},
                      "alpha{b=3585} Alpha{Deep{d=3587} a=3586} Zeta{z=3584}",
                      {kSite + "Zeta/z.url", kSite + "alpha/b.url", kSite + "Alpha/a.url",
                       kSite + "Alpha/Deep/d.url"}},
        FavoritesCase{"AShortcutWithoutAddressHasAnEmptyOne",
                      {{"blank.url", "[InternetShortcut]\r\nIconIndex=0\r\n"}, {"full.url"}},
                      {"blank.url"},
                      "blank=3584 full=3585",
                      {"", kSite + "full.url"}}));

TEST(FavoritesMenu, AMissingOrEmptyFolderAddsNothing) {
    QTemporaryDir folder;
    QMenu menu;
    QStringList urls;
    EXPECT_EQ(FillFavoritesMenu(folder.filePath("missing"), 0, menu, urls), 0);
    QStringList listed;
    const FolderLister recording =
        [&listed](const QString& folder) -> std::optional<QList<FolderEntry>> {
        listed << folder;
        return std::nullopt;
    };
    // An empty path must return before the lister is called at all, so that it is not taken for
    // some real folder; the recorded list stays empty.
    EXPECT_EQ(FillFavoritesMenu("", 0, menu, urls, recording), 0);
    EXPECT_TRUE(listed.isEmpty());
    // With nothing added, the result is the number passed in, here 7, and not 0.
    EXPECT_EQ(FillFavoritesMenu(folder.filePath("missing"), 7, menu, urls), 7);
    EXPECT_TRUE(menu.actions().isEmpty());
    EXPECT_TRUE(urls.isEmpty());
}

TEST(FavoritesMenu, EntriesPastTheLastCommandAreDisabled) {
    QList<FolderEntry> entries;
    // One more than the 512 commands from 3584 to 4095. Index 511 gets 3584 + 511 = 4095 and is
    // enabled; index 512 would be 4096 and is disabled, but still counts in the result of 513. The
    // three-digit names keep the sorted order equal to the numeric one.
    for (int i = 0; i < 513; ++i) {
        entries.append({.name = QStringLiteral("e%1.url").arg(i, 3, 10, QLatin1Char('0'))});
    }
    QMenu menu;
    QStringList urls;
    const int next = FillFavoritesMenu(
        "/favorites", 0, menu, urls,
        [&entries](const QString&) -> std::optional<QList<FolderEntry>> { return entries; });
    EXPECT_EQ(next, 513);
    const QList<QAction*> actions = menu.actions();
    ASSERT_EQ(actions.size(), 513);
    EXPECT_EQ(FavoriteCommand(*actions.at(511)), 4095);
    EXPECT_TRUE(actions.at(511)->isEnabled());
    EXPECT_EQ(FavoriteCommand(*actions.at(512)), 4096);
    EXPECT_FALSE(actions.at(512)->isEnabled());
}

// Lists through `list` and records each folder asked for; past `guard` folders it lists
// nothing more, so that a walk that does not end by itself ends there.
FolderLister Recording(QStringList& listed, FolderLister list, int guard = 1000) {
    // `listed` is held by reference and must outlive the lister; the inner lister and the guard
    // are copied. With the default guard, the first 1000 calls are passed on and the next one gets
    // no listing. Paths are cleaned so that they compare equal to those the tests build.
    return [&listed, list, guard](const QString& folder) -> std::optional<QList<FolderEntry>> {
        listed << QDir::cleanPath(folder);
        if (listed.size() > guard) {
            return std::nullopt;
        }
        return list(folder);
    };
}

// How deep popups are nested below `menu`, following the first one of each level.
int PopupDepth(const QMenu& menu) {
    // Only the first popup of a level is followed, which is enough where each folder holds a
    // single subfolder. A menu without popups has depth 0.
    for (const QAction* action : menu.actions()) {
        if (action->menu()) {
            return 1 + PopupDepth(*action->menu());
        }
    }
    return 0;
}

TEST(FavoritesMenu, EachFolderIsWalkedOnceHoweverManyLinksLeadToIt) {
    QTemporaryDir folder;
    const QDir root(folder.path());
    for (const TreeEntry& entry : {TreeEntry{"top.url"}, TreeEntry{"Pages/x.url"}}) {
        Create(root, entry);
    }
    // The targets are relative to the folder that holds the link: "loop" and "again" lead back to
    // the root, "Pages/up" from Pages to the root, and "Same" to Pages. Pages must exist before a
    // link can be made inside it, so the files are created first.
    for (const auto& [link, target] : {std::pair{"loop", "."}, std::pair{"again", "."},
                                       std::pair{"Pages/up", ".."}, std::pair{"Same", "Pages"}}) {
        ASSERT_TRUE(QFile::link(target, root.filePath(link)));
    }
    QStringList listed;
    QMenu menu;
    QStringList urls;
    // Pages is put at the front of the enumeration so that the real folder is met before "Same",
    // the link that leads to it as well.
    const int next = FillFavoritesMenu(folder.path(), 0, menu, urls,
                                       Recording(listed, EnumeratingFirst({"Pages"})));
    EXPECT_EQ(Described(menu), "Pages{x=3585} top=3584");
    EXPECT_EQ(next, 2);
    // The root and Pages are each listed once, and no link adds a popup or a second walk.
    EXPECT_EQ(listed, (QStringList{root.path(), root.filePath("Pages")}));
}

TEST(FavoritesMenu, FoldersDeeperThanTheLimitAreNotWalked) {
    // Every folder holds a shortcut and a folder, without end.
    const FolderLister endless = [](const QString&) -> std::optional<QList<FolderEntry>> {
        return QList<FolderEntry>{{.name = "x.url"}, {.name = "deeper", .directory = true}};
    };
    QStringList listed;
    QMenu menu;
    QStringList urls;
    // Should the depth limit fail, the guard in Recording would still end the walk and the checks
    // below would report it.
    const int next = FillFavoritesMenu("/favorites", 0, menu, urls, Recording(listed, endless));
    EXPECT_EQ(PopupDepth(menu), kMaxFavoritesDepth);
    // The top folder and each of the nested levels give one shortcut, hence one more than the
    // depth; the listed folders come to the same count.
    EXPECT_EQ(next, kMaxFavoritesDepth + 1);
    EXPECT_EQ(listed.size(), kMaxFavoritesDepth + 1);
}

TEST(FavoritesMenu, NumberingStopsAtTheEntryBoundWithTheFirstNamesInOrder) {
    QList<FolderEntry> entries{{.name = "Later", .directory = true}};
    // Counting down puts the names in reverse order, so the right ones remain only if the entries
    // are sorted before the surplus is cut off. Cutting first would keep e3000 and its neighbours.
    for (int i = 3000; i > 0; --i) {
        entries.append({.name = QStringLiteral("e%1.url").arg(i, 4, 10, QLatin1Char('0'))});
    }
    QStringList listed;
    QMenu menu;
    QStringList urls;
    const int next = FillFavoritesMenu(
        "/favorites", 0, menu, urls,
        Recording(listed, [&entries](const QString&) -> std::optional<QList<FolderEntry>> {
            return entries;
        }));
    EXPECT_EQ(next, kMaxFavoriteEntries);
    EXPECT_EQ(urls.size(), kMaxFavoriteEntries);
    const QList<QAction*> actions = menu.actions();
    ASSERT_EQ(actions.size(), kMaxFavoriteEntries);
    EXPECT_EQ(actions.first()->text(), "e0001");
    // Two limits apply here: after e0512 the commands run out and items are disabled, while items
    // and addresses are still added up to the entry bound, which ends with e1024.
    EXPECT_EQ(actions.at(511)->text(), "e0512");
    EXPECT_TRUE(actions.at(511)->isEnabled());
    EXPECT_FALSE(actions.at(512)->isEnabled());
    EXPECT_EQ(actions.last()->text(), "e1024");
    // The shortcuts of the top folder use up the whole bound, so "Later" is not even listed,
    // although it was enumerated first.
    EXPECT_EQ(listed, QStringList{"/favorites"});
}

}  // namespace
