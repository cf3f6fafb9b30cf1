#pragma once

// fonts/: reading the desktop's font name, and keeping the font work of the
// start and the memory it leaves to what the window draws.

#include <string>
#include <vector>

// At the first use of a font, Qt registers every face that fontconfig lists,
// and sorts them all for fallbacks: with the fonts a desktop installs (Noto,
// CJK, emoji: some 2,000 faces) that is most of the start-up work, for a
// window that draws one Latin sentence in one family. This has fontconfig
// pick the family for each font the window uses, with the user's whole
// configuration and every font visible, and then shows Qt only the faces of
// those families. The faces, their rendering settings and the user's rules
// stay fontconfig's; no cache or setting outside the process changes.
//
// Call after the application's fonts are final and before any text is laid
// out. Where fontconfig cannot answer, or where Qt's question to fontconfig
// was not read (the start plan says so from known_qt_versions.h), every font
// stays visible.
//
// Can go when Qt registers only the faces it is asked for (Qt 6.4, 6.8 and
// 6.11 register every face at the first use of a font).
void registerOnlyTheFontsTheWindowUses(bool qtAsksFontconfigAsRead);

// The fontconfig rule that keeps only the faces of these families: an empty
// string when a name cannot be written into one (then nothing is hidden).
std::string fontconfigRuleKeepingOnly(const std::vector<std::string> &families,
                                      const std::vector<std::string> &folders);
