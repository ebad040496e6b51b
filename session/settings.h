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
}  // namespace setting_keys
