// Text and addresses from outside the program (the portal, the microblog, subtitles, what the
// user typed) reach the screens and the desktop through here.
//
// Such text is shown as the characters it holds. A QLabel left at Qt::AutoText, and every
// tool tip, takes whatever looks like markup for rich text: it renders it, reads the local
// files its images name, and lays out the tables it nests, which can hold the GUI thread for
// minutes. It is also cut to what a screen can lay out at once: even as plain text, one line
// of a megabyte takes seconds to measure and draw.
#pragma once

#include <QString>

class QLabel;

namespace vexa {

// The most characters of one outside text a screen shows; a longer one ends in "…".
inline constexpr qsizetype kMaxShownCharacters = 2000;

// `text` cut to kMaxShownCharacters, never inside a character.
QString shownText(const QString& text);
// Shows `text` on `label` as plain text, cut as shownText cuts it.
void setPlainText(QLabel* label, const QString& text);
// A tool tip that shows `text` as it is (tool tips have no format setting of their own).
QString plainToolTip(const QString& text);

// Hands `address` to the desktop's URL opener only when it is an http or https address with a
// host: any other scheme (file:, one some program registered for itself) would let the
// portal open local files or start programs. True when the opener took it.
bool openWebAddress(const QString& address);

}  // namespace vexa
