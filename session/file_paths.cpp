/*
 * Works out where the program's files lie. The server list, the log-on file and the first sign-up
 * program candidate go through workingFolder(), which is worked out anew at each call from the
 * given folder, the current folder or the data folder. Buddy and watcher files are always in the
 * data folder; their names come from SafeFileNamePart and are then matched against existing files
 * by ExistingIgnoringCase.
 */
#include "session/file_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "session/settings.h"

namespace {
const QString kHostsFile = QStringLiteral("hosts.txt");
const QString kLogOnFile = QStringLiteral("username.txt");
const QString kBuddyFileSuffix = QStringLiteral("pallist.txt");
const QString kWatcherFileSuffix = QStringLiteral("paspallist.txt");
#if defined(Q_OS_WIN)
const QString kSignUpProgram = QStringLiteral("Kestrup.exe");
#else
const QString kSignUpProgram = QStringLiteral("kestrup");
#endif

bool NeedsEncoding(QChar c) {
    static const QString kUnsafe = QStringLiteral("/\\%:*?\"<>|");
    return c.unicode() < 0x20 || c.unicode() == 0x7f || kUnsafe.contains(c);
}

// Each UTF-8 byte becomes "%" and two upper-case hex digits: "/" (0x2F) gives "%2F". "%" is itself
// encoded, as "%25", so a typed "%2F" and a typed "/" give different file names.
QString PercentEncoded(QChar c) {
    QString encoded;
    for (const char byte : QString(c).toUtf8()) {
        encoded += QStringLiteral("%%1").arg(uchar(byte), 2, 16, QLatin1Char('0')).toUpper();
    }
    return encoded;
}
// The file of this name in the folder; when there is none, the first file in name order
// whose name matches it ignoring letter case, so that a user name typed in other letters
// finds its files; when there is neither, the name itself.
QString ExistingIgnoringCase(const QString& folder, const QString& name) {
    // Paths are built by plain concatenation, so the folder must end with a separator. The exact
    // name is tried first, which keeps two files differing only in case apart where the file
    // system allows both.
    const QDir dir(folder);
    if (!dir.exists(name)) {
        for (const QString& file : dir.entryList(QDir::Files, QDir::Name)) {
            if (file.compare(name, Qt::CaseInsensitive) == 0) {
                return folder + file;
            }
        }
    }
    return folder + name;
}
}  // namespace

bool IsSharedStartFolder(const QString& startFolder, const QString& homeFolder) {
    // Canonical paths resolve symbolic links, so a home folder reached through a link still counts
    // as the home folder.
    return QDir(startFolder).isRoot() ||
           QFileInfo(startFolder).canonicalFilePath() == QFileInfo(homeFolder).canonicalFilePath();
}

QString FilePaths::workingFolder() const {
    if (!workingFolder_.isEmpty()) {
        return workingFolder_;
    }
    if (!startedInSharedFolder()) {
        return QDir::currentPath();
    }
    // The data folder may not exist yet on a first run; it is created before its path is handed
    // out.
    QDir().mkpath(dataFolder());
    return dataFolder();
}

bool FilePaths::startedInSharedFolder() const {
    // A folder given to the constructor is never treated as shared, whatever the current folder
    // is.
    return workingFolder_.isEmpty() && IsSharedStartFolder(QDir::currentPath(), QDir::homePath());
}

QString FilePaths::inWorkingFolder(const QString& name) const {
    return QDir(workingFolder()).filePath(name);
}

QString FilePaths::hostsFile() const {
    return inWorkingFolder(kHostsFile);
}
QString FilePaths::logOnFile() const {
    return inWorkingFolder(kLogOnFile);
}
QString FilePaths::dataFolder() const {
    return settings_.dataFolder();
}

QString FilePaths::buddyFile(const QString& userName) const {
    return ExistingIgnoringCase(dataFolder(), SafeFileNamePart(userName) + kBuddyFileSuffix);
}

QString FilePaths::watcherFile(const QString& userName) const {
    return ExistingIgnoringCase(dataFolder(), SafeFileNamePart(userName) + kWatcherFileSuffix);
}

QString FilePaths::favoritesFolder() const {
    return settings_.favoritesFolder();
}

QStringList FilePaths::signUpProgramCandidates() const {
    const QString besideThisProgram =
        QDir(QCoreApplication::applicationDirPath()).filePath(kSignUpProgram);
    if (startedInSharedFolder()) {
        return {besideThisProgram};
    }
    return {inWorkingFolder(kSignUpProgram), besideThisProgram};
}

QString SafeFileNamePart(const QString& userName) {
    QString safe;
    for (qsizetype i = 0; i < userName.size(); ++i) {
        const QChar c = userName[i];
        // The neighbours are looked up in the original name, so both dots of a pair are encoded:
        // "../x" gives "%2E%2E%2Fx", while "a.b" stays as it is.
        const bool inDotRun = c == QLatin1Char('.') &&
                              ((i + 1 < userName.size() && userName[i + 1] == QLatin1Char('.')) ||
                               (i > 0 && userName[i - 1] == QLatin1Char('.')));
        safe += (NeedsEncoding(c) || inDotRun) ? PercentEncoded(c) : QString(c);
    }
    return safe;
}
