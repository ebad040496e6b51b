/*
 * Recolours the three views by changing a few roles of the palette each already has, so the
 * remaining roles stay as they were. Colours the theme leaves unset come from the application's
 * palette at the time of the call, so a later change there needs another call.
 */
#include "app/list_colours.h"

#include <QAbstractItemView>
#include <QApplication>

#include "resources/colour_theme.h"

namespace {
QColor OrPlatform(const std::optional<QColor>& colour, QPalette::ColorRole role) {
    return colour.value_or(QApplication::palette().color(role));
}

void Paint(QAbstractItemView* view, const ColourTheme& theme, const QColor& text) {
    QPalette colours = view->palette();
    colours.setColor(QPalette::Base, theme.listBackground);
    colours.setColor(QPalette::AlternateBase, theme.listBackground);
    colours.setColor(QPalette::Window, theme.listBackground);
    colours.setColor(QPalette::Text, text);
    colours.setColor(QPalette::Highlight,
                     OrPlatform(theme.selectionBackground, QPalette::Highlight));
    colours.setColor(QPalette::HighlightedText,
                     OrPlatform(theme.selectionText, QPalette::HighlightedText));
    view->setPalette(colours);
    // Once the style sheet has polished it, the viewport that paints the background no
    // longer takes the view's palette.
    view->viewport()->setPalette(colours);
}
}  // namespace

// Each pointer in lists must be set, since Paint dereferences it unchecked. Only the members' text
// colour is optional here.
void ApplyListColours(const ColourTheme& theme, const ThemedLists& lists) {
    Paint(lists.rooms, theme, theme.roomsText);
    Paint(lists.members, theme, OrPlatform(theme.membersText, QPalette::Text));
    Paint(lists.buddies, theme, theme.buddyText);
}
