#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "app/client_wiring.h"

// One whole client with real message boxes and its main window shown. Its working folder
// (settings, hosts.txt, username.txt) and data folder lie in a folder of its own, so that
// any file written elsewhere in that folder stands out.
class HostileClient {
  public:
    HostileClient(quint16 serverPort, quint16 peerPort);
    ~HostileClient();

    bool ShowAndLogOn();
    Settings& settings() { return wiring_->settings(); }
    QString history() const;
    // Lays out and draws the room chat history as it would be shown now.
    void DrawHistory() const;
    // Every file below the client's folder.
    QStringList WrittenFiles() const;
    // Files below the client's folder that are neither its working files nor in its data
    // folder.
    QStringList FilesOutsideDataFolder() const;
    // Texts of labels that would be read as rich text.
    static QStringList LabelsShowingRichText();

  private:
    QString workingFile(const QString& name) const;

    QTemporaryDir root_;
    QString workingFolder_;
    QString dataFolder_;
    std::unique_ptr<ClientWiring> wiring_;
};
