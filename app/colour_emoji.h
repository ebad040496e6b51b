#pragma once

// Emoji in colour wherever the client shows text. Qt and the web engine draw a character in
// the first font of a text's families that has it, so a text font with black-and-white emoji
// of its own (DejaVu Sans, which fontconfig gives for the sans names) or one whose
// fall-back list puts such a font before the colour emoji font draws them without colour.
// Each family the client's widgets ask for is made to stand for an emoji-free text font
// followed by the colour emoji font, and the web engine's generic families are given
// emoji-free text fonts. Runs once at start-up, before any widget is made; does nothing when
// the colour emoji font is not installed.
void PreferColourEmoji();
