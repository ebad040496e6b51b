/*
 * Reads each setting by its key from one QSettings store and converts it to the type of its
 * getter, with the default beside the key. The constructor picks the store, either the per-user
 * one or an INI file, and the getters work alike on both. Nothing is cached here, and a default is
 * handed out without being stored, so a missing key stays missing. A few defaults depend on the
 * platform.
 */
#include "session/settings.h"

#include <QDir>
#include <QStandardPaths>
#if defined(Q_OS_WIN)
#include <windows.h>
#endif

#include "session/program_names.h"

namespace {
// Only composes the path; the folder is not created here.
QString DefaultDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/OvaloData/");
}

// Whether the named commands are installed is not checked here.
QStringList DefaultBrowsers() {
#if defined(Q_OS_WIN)
    return {QStringLiteral("explorer")};
#elif defined(Q_OS_MACOS)
    return {QStringLiteral("open")};
#else
    return {QStringLiteral("xdg-open"), QStringLiteral("firefox"), QStringLiteral("chromium")};
#endif
}

#if defined(Q_OS_WIN)
// The Favorites folder of the user's shell, with its environment variables expanded; empty
// when the value is missing or does not fit a path.
QString DefaultFavoritesFolder() {
    const QSettings shellFolders(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\"
                       "Explorer\\User Shell Folders"),
        QSettings::NativeFormat);
    const QString folder = shellFolders.value(QStringLiteral("Favorites")).toString();
    wchar_t expanded[MAX_PATH];
    // The returned length counts the terminating null. It is 0 on failure, and the size needed
    // when the buffer is too small, hence the check against MAX_PATH.
    const DWORD length =
        ExpandEnvironmentStringsW(reinterpret_cast<LPCWSTR>(folder.utf16()), expanded, MAX_PATH);
    if (folder.isEmpty() || length == 0 || length > MAX_PATH) {
        return QString();
    }
    // Leaves out the counted null: for D:\Fav the call returns 7, and 6 characters are taken.
    return QString::fromWCharArray(expanded, int(length) - 1);
}
#else
QString DefaultFavoritesFolder() {
    return QDir::homePath() + QStringLiteral("/Favorites");
}
#endif
}  // namespace

using namespace setting_keys;

Settings::Settings() : store_(std::make_unique<QSettings>(kSettingsKey, kApplicationTitle)) {}

Settings::Settings(const QString& iniFile)
    : store_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

// The fallback stands in for a missing key only. A stored text that is no number reads as 0 in the
// numeric getters: "abc" as ConnectTimeoutMs gives 0, not 10000.
QVariant Settings::value(const QString& key, const QVariant& fallback) const {
    return store_->value(key, fallback);
}

// Later reads through this object see the new value at once, while QSettings may write it to
// permanent storage only later.
void Settings::setValue(const QString& key, const QVariant& value) {
    store_->setValue(key, value);
}

QString Settings::vendorSiteName() const {
    return value(kVendorSiteName, QStringLiteral("www.ovalo.example")).toString();
}
quint16 Settings::serverPort() const {
    // The port must lie within 0 to 65535, as the cast keeps only the low 16 bits.
    return quint16(value(kServerPort, 7069).toUInt());
}
int Settings::connectTimeoutMs() const {
    return value(kConnectTimeoutMs, 10000).toInt();
}
qsizetype Settings::maxMessageLength() const {
    return value(kMaxMessageLength, 1024 * 1024).toLongLong();
}
QString Settings::dataFolder() const {
    QString folder = value(kDataFolder, DefaultDataFolder()).toString();
    // Lets a file name be appended directly: D:/chat becomes D:/chat/, and a value that already
    // ends in a slash is unchanged.
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    return folder;
}
int Settings::watcherListDelayMs() const {
    return value(kWatcherListDelayMs, 500).toInt();
}
quint16 Settings::peerPort() const {
    return quint16(value(kPeerPort, 4212).toUInt());
}
QString Settings::startPage() const {
    return value(kStartPage, QStringLiteral("qrc:/pages/start.html")).toString();
}
QString Settings::searchPage() const {
    return value(kSearchPage, QStringLiteral("qrc:/pages/search.html")).toString();
}
QString Settings::updatesPage() const {
    return value(kUpdatesPage, QStringLiteral("https://www.ovalo.example/updates")).toString();
}
QString Settings::homePage() const {
    return value(kHomePage, QStringLiteral("http://ovalo.example/")).toString();
}
QString Settings::contactEmail() const {
    return value(kContactEmail, QStringLiteral("mailto:support@ovalo.example")).toString();
}
QStringList Settings::browsers() const {
    // A single stored name converts to a list of one.
    return value(kBrowsers, DefaultBrowsers()).toStringList();
}
QString Settings::favoritesFolder() const {
    // The default is worked out on each call, even when the key is stored, so on Windows each call
    // also reads the shell's key.
    return value(kFavoritesFolder, DefaultFavoritesFolder()).toString();
}
QString Settings::videoInput() const {
    // The GStreamer element that picks a video source by itself at run time.
    return value(kVideoInput, QStringLiteral("autovideosrc")).toString();
}
QString Settings::audioInput() const {
    return value(kAudioInput, QStringLiteral("autoaudiosrc")).toString();
}
quint16 Settings::encoderPort() const {
    return quint16(value(kEncoderPort, 7070).toUInt());
}
QString Settings::encoderProfile() const {
    return value(kEncoderProfile, QString()).toString();
}
QString Settings::localAddress() const {
    return value(kLocalAddress, QString()).toString();
}
quint16 Settings::camStreamPort() const {
    // Has the same default as encoderPort but its own key, so changing one leaves the other as it
    // was.
    return quint16(value(kCamStreamPort, 7070).toUInt());
}
bool Settings::reconnect() const {
    // Off unless stored as true; ServerSession then makes no tries of its own after a lost
    // connection.
    return value(kReconnect, false).toBool();
}
int Settings::reconnectDelayMs() const {
    return value(kReconnectDelayMs, 1000).toInt();
}
bool Settings::notifications() const {
    return value(kNotifications, true).toBool();
}
bool Settings::showTimes() const {
    return value(kShowTimes, false).toBool();
}
bool Settings::showJoinsAndLeaves() const {
    return value(kShowJoinsAndLeaves, false).toBool();
}
QString Settings::theme() const {
    // The stored name is returned unchecked, so callers must expect names other than the known
    // themes.
    return value(kTheme, QStringLiteral("classic")).toString();
}
