#include "app/first_log_on.h"

#include <QApplication>

#include "app/yarnlet_doc.h"
#include "session/server_session.h"

void RunFirstLogOn(ServerSession& connection, CYarnletDoc& document,
                   std::function<void()> showMainWindow) {
    QApplication::setQuitOnLastWindowClosed(false);
    // Whichever ends the first log-on takes both reactions away with it, so that later
    // log-ons neither show the window again nor end the program.
    auto* firstLogOn = new QObject(&connection);
    QObject::connect(&connection, &ServerSession::logOnSequenceEnded, firstLogOn,
                     [firstLogOn, show = std::move(showMainWindow)] {
                         delete firstLogOn;
                         QApplication::setQuitOnLastWindowClosed(true);
                         show();
                     });
    QObject::connect(&connection, &ServerSession::logOnAbandoned, firstLogOn, [firstLogOn] {
        delete firstLogOn;
        // Queued: this may run before the event loop has started.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    document.OnNewDocument();
}
