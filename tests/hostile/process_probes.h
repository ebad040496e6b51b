#pragma once

#include <unistd.h>

#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>

// The test process's resident memory, in bytes.
inline long ResidentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    statm.open(QIODevice::ReadOnly);
    const QList<QByteArray> pages = statm.readAll().split(' ');
    return pages.size() > 1 ? pages[1].toLong() * sysconf(_SC_PAGESIZE) : 0;
}

// A port on 127.0.0.1 where nothing listens.
inline quint16 ClosedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress(QStringLiteral("127.0.0.1")));
    return probe.serverPort();
}
