/*
 * Maps a protocol name to a new dialect object; an unknown name gives a null pointer.
 */
#include "chat_dialect.h"

std::unique_ptr<ChatDialect> MakeTovrinDialect();
std::unique_ptr<ChatDialect> MakeIrcDialect();

std::unique_ptr<ChatDialect> MakeDialect(std::string_view protocol) {
    if (protocol == "tovrin") {
        return MakeTovrinDialect();
    }
    if (protocol == "irc") {
        return MakeIrcDialect();
    }
    return nullptr;
}
