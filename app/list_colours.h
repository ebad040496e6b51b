#pragma once

class QAbstractItemView;
struct ColourTheme;

// The information pages' lists and tree, which take their colours from the theme.
struct ThemedLists {
    QAbstractItemView* rooms = nullptr;
    QAbstractItemView* members = nullptr;
    QAbstractItemView* buddies = nullptr;
};

// Gives the lists and tree the theme's background, text and selection colours.
void ApplyListColours(const ColourTheme& theme, const ThemedLists& lists);
