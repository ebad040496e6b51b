#pragma once

#include <QObject>
#include <QString>

#include "session/program_names.h"

enum class BoxIcon { None, Stop, Exclamation, Question, Information };
enum class BoxButtons { Ok, YesNo };
enum class BoxAnswer { Ok, Yes, No };

struct BoxRequest {
    QString text;
    // Empty: the platform's default caption (ownerless boxes of the connection and dispatch).
    QString caption;
    BoxIcon icon = BoxIcon::None;
    BoxButtons buttons = BoxButtons::Ok;
    // The window that owns the box; null for an ownerless box.
    QObject* owner = nullptr;
};

// Every message box of the programs goes through this service. Boxes are modal: Show
// returns the user's answer. Texts are always shown as plain text.
class BoxService {
  public:
    virtual ~BoxService() = default;
    virtual BoxAnswer Show(const BoxRequest& request) = 0;
};
