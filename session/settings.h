#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

// Every setting of the programs with its default, in one place. Values live under the
// per-user key "Local AppWizard-Generated Applications" / "Yarnlet".
class Settings {
  public:
    // The per-user settings key.
    Settings();
    // An INI file instead of the per-user key (tests, portable set-ups).
    explicit Settings(const QString& iniFile);

    QString vendorSiteName() const;
    quint16 serverPort() const;
    int connectTimeoutMs() const;
    qsizetype maxMessageLength() const;
    // The folder of the buddy and watcher files, ending in a slash.
    QString dataFolder() const;
    int watcherListDelayMs() const;
    quint16 peerPort() const;
    QString startPage() const;
    QString searchPage() const;
    QString updatesPage() const;
    QString homePage() const;
    QString contactEmail() const;
    QStringList browsers() const;
    QString favoritesFolder() const;
    QString videoInput() const;
    QString audioInput() const;
    quint16 encoderPort() const;
    // The name of the broadcast's encoder profile; empty: the encoder's default.
    QString encoderProfile() const;
    // The address this client's connections and broadcast use; empty: any.
    QString localAddress() const;
    // The port on which the camera grid fetches a member's camera stream.
    quint16 camStreamPort() const;
    // Log on again by itself after a connection lost without the user's Log_Off.
    bool reconnect() const;
    // The pause before the first try to log on again; each further pause doubles it.
    int reconnectDelayMs() const;
    // Desktop notifications for a join question and for a line naming the user.
    bool notifications() const;
    // "[14:02] " before each history line.
    bool showTimes() const;
    // "bob joined" / "bob left" lines in the history.
    bool showJoinsAndLeaves() const;
    // The colour theme: "classic" (the program's own colours) or "readable".
    QString theme() const;

    void setValue(const QString& key, const QVariant& value);

  private:
    QVariant value(const QString& key, const QVariant& fallback) const;

    std::unique_ptr<QSettings> store_;
};

namespace setting_keys {
inline const QString kVendorSiteName = QStringLiteral("VendorSiteName");
inline const QString kServerPort = QStringLiteral("ServerPort");
inline const QString kConnectTimeoutMs = QStringLiteral("ConnectTimeoutMs");
inline const QString kMaxMessageLength = QStringLiteral("MaxMessageLength");
inline const QString kDataFolder = QStringLiteral("DataFolder");
inline const QString kWatcherListDelayMs = QStringLiteral("WatcherListDelayMs");
inline const QString kPeerPort = QStringLiteral("PeerPort");
inline const QString kStartPage = QStringLiteral("StartPage");
inline const QString kSearchPage = QStringLiteral("SearchPage");
inline const QString kUpdatesPage = QStringLiteral("UpdatesPage");
inline const QString kHomePage = QStringLiteral("HomePage");
inline const QString kContactEmail = QStringLiteral("ContactEmail");
inline const QString kBrowsers = QStringLiteral("Browsers");
inline const QString kFavoritesFolder = QStringLiteral("FavoritesFolder");
inline const QString kVideoInput = QStringLiteral("VideoInput");
inline const QString kAudioInput = QStringLiteral("AudioInput");
inline const QString kEncoderPort = QStringLiteral("EncoderPort");
inline const QString kEncoderProfile = QStringLiteral("EncoderProfile");
inline const QString kLocalAddress = QStringLiteral("LocalAddress");
inline const QString kCamStreamPort = QStringLiteral("CamStreamPort");
inline const QString kReconnect = QStringLiteral("Reconnect");
inline const QString kReconnectDelayMs = QStringLiteral("ReconnectDelayMs");
inline const QString kNotifications = QStringLiteral("Notifications");
inline const QString kShowTimes = QStringLiteral("ShowTimes");
inline const QString kShowJoinsAndLeaves = QStringLiteral("ShowJoinsAndLeaves");
inline const QString kTheme = QStringLiteral("Theme");
}  // namespace setting_keys
