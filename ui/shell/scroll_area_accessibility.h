// Scroll areas as screen readers see them. A reader counts a control's children in one
// request and asks for each by its number in the next ones. Qt's own accessible scroll area
// counts only the scroll bars that show and does not check the number it is asked for, so a
// scroll bar that hides between two requests (a page grown shorter, a list emptied) makes it
// read past its list and the app crash. Ours answers with the scroll area's child widgets,
// shown or not: the count holds while the content changes, and a number past it gets nothing.
#pragma once

namespace vexa {

// Once per process, after the QApplication is made; again changes nothing.
void installScrollAreaAccessibility();

}  // namespace vexa
