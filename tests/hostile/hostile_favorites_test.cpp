#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "app/client_wiring.h"
#include "app/main_frame.h"
#include "session/settings.h"
#include "tests/support/qt_printers.h"

namespace {

// How long a whole client may take from its creation to its window shown, and how far its
// resident memory may rise above where it started on the way. A client starts in under a
// second; under AddressSanitizer it runs about three times slower and holds back the memory
// it frees (its quarantine, 256 MiB by default).
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kStartUpWithinMs = 15000;
constexpr qint64 kPeakGrowthBound = 768LL << 20;
#else
constexpr qint64 kStartUpWithinMs = 5000;
constexpr qint64 kPeakGrowthBound = 384LL << 20;
#endif

// A value in kB of /proc/self/status, in bytes.
qint64 StatusBytes(const QByteArray& key) {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key + ':')) {
            return line.mid(key.size() + 1).trimmed().split(' ').first().toLongLong() << 10;
        }
    }
    return 0;
}

// Starts the process's peak resident size again from its current size.
void ResetPeakResident() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    ASSERT_TRUE(clearRefs.open(QIODevice::WriteOnly));
    clearRefs.write("5");
}

void WriteShortcut(const QString& file, const QByteArray& url) {
    QFile shortcut(file);
    ASSERT_TRUE(shortcut.open(QIODevice::WriteOnly));
    shortcut.write("[InternetShortcut]\r\nURL=" + url + "\r\n");
}

struct FavoritesCase {
    const char* name;
    std::function<void(const QDir& favorites)> make;
    // The text of the popup's first item and the address of entry 0.
    QString firstItem;
    QString firstUrl;
};

void PrintTo(const FavoritesCase& tableCase, std::ostream* out) {
    *out << tableCase.name;
}

const FavoritesCase kCases[] = {
    {"TwoLinksBackToTheFolder",
     [](const QDir& favorites) {
         favorites.mkpath(QStringLiteral("Pages"));
         WriteShortcut(favorites.filePath(QStringLiteral("Pages/x.url")), "http://x.example/");
         QFile::link(QStringLiteral("."), favorites.filePath(QStringLiteral("one")));
         QFile::link(QStringLiteral("."), favorites.filePath(QStringLiteral("two")));
     },
     QStringLiteral("Pages"), QStringLiteral("http://x.example/")},
    {"HundredThousandShortcuts",
     [](const QDir& favorites) {
         for (int i = 100000; i > 0; --i) {
             const QString name = QStringLiteral("site %1.url").arg(i, 6, 10, QLatin1Char('0'));
             WriteShortcut(favorites.filePath(name),
                           "http://site.example/" + QByteArray::number(i));
         }
     },
     QStringLiteral("site 000001"), QStringLiteral("http://site.example/1")},
    {"HalfGigabyteSparseShortcut",
     [](const QDir& favorites) {
         const QString file = favorites.filePath(QStringLiteral("big.url"));
         WriteShortcut(file, "http://big.example/");
         ASSERT_TRUE(QFile::resize(file, 512LL << 20));
     },
     QStringLiteral("big"), QStringLiteral("http://big.example/")},
};

// A whole client created on a hostile Favorites folder and shown, without logging on.
class HostileFavoritesTest : public ::testing::TestWithParam<FavoritesCase> {
  protected:
    void SetUp() override {
        const QDir favorites(root.filePath(QStringLiteral("Favorites")));
        ASSERT_TRUE(favorites.mkpath(QStringLiteral(".")));
        GetParam().make(favorites);
        QSettings ini(settingsFile(), QSettings::IniFormat);
        ini.setValue(setting_keys::kFavoritesFolder, favorites.path());
        ini.setValue(setting_keys::kDataFolder, root.filePath(QStringLiteral("data/")));
    }

    QString settingsFile() const { return root.filePath(QStringLiteral("ovalo.ini")); }

    QTemporaryDir root;
};

TEST_P(HostileFavoritesTest, WindowShowsWithinTheBoundAndTheMenuHoldsWhatItCan) {
    const qint64 residentBefore = StatusBytes("VmRSS");
    ResetPeakResident();
    QElapsedTimer sinceStart;
    sinceStart.start();
    ClientWiring client(ClientPlace{settingsFile(), root.path(), nullptr});
    client.mainWindow().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&client.mainWindow()));
    EXPECT_LE(sinceStart.elapsed(), kStartUpWithinMs);
    EXPECT_LE(StatusBytes("VmHWM") - residentBefore, kPeakGrowthBound);

    const QList<QAction*> items = client.mainWindow().favoritesMenu()->actions();
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.first()->text(), GetParam().firstItem);
    EXPECT_EQ(client.mainWindow().favoriteUrls().value(0), GetParam().firstUrl);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileFavoritesTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
