/*
 * Merges the hosts of a server message into a list file, gathering the new ones in memory so that
 * the file is appended to at most once.
 */
#include "session/server_hosts.h"

#include <QSet>
#include <QStringList>

#include "protocol/server_message.h"
#include "session/line_file.h"
#include "session/wire_names.h"

void AppendServerHosts(const QString& hostsFile, const ServerMessage& message) {
    const QStringList lines = line_file::ReadLines(hostsFile).value_or(QStringList());
    QSet<QString> listed;
    for (const auto& host : lines) {
        listed.insert(host.toLower());
    }
    QStringList hosts;
    for (std::size_t i = 1; i < message.parts.size() && !message.parts[i].empty(); ++i) {
        // File lines and new hosts count together: with 62 lines, two new hosts fit.
        if (lines.size() + hosts.size() >= kMaxServerHosts) {
            break;
        }
        const QString host = TextFromWire(message.parts[i]);
        if (line_file::IsSingleLine(host) && !listed.contains(host.toLower())) {
            // Keeps a host repeated within one message from being written twice.
            listed.insert(host.toLower());
            hosts << host;
        }
    }
    if (!hosts.isEmpty()) {
        line_file::AppendLines(hostsFile, hosts);
    }
}
