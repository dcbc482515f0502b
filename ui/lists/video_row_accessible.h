// What a screen reader finds of a VideoRowList: the list, a row per model row (a video or a
// live cast as a list item with its title, a section's title as a label, "more" as a button),
// and inside a video row its title and facts as labels and its buttons, each pressable as a
// click would. The home gallery's row is its widget.
#pragma once

namespace vexa {

// Lets the accessibility bridge find the lists; once, on the GUI thread.
void installVideoRowAccessibility();

}  // namespace vexa
