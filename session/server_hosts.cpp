#include "session/server_hosts.h"

#include <QStringList>

#include "protocol/server_message.h"
#include "session/line_file.h"

void AppendServerHosts(const QString& hostsFile, const ServerMessage& message) {
    QStringList hosts;
    for (std::size_t i = 1; i < message.parts.size() && !message.parts[i].empty(); ++i) {
        const QString host = QString::fromStdString(message.parts[i]);
        if (line_file::IsSingleLine(host)) {
            hosts << host;
        }
    }
    if (!hosts.isEmpty()) {
        line_file::AppendLines(hostsFile, hosts);
    }
}
