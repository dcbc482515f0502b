// How a list screen stacks its parts: the bar on top, the fold-out panel below it, the list
// in what is left, and the empty panel and the waiting indicator over the list.
#pragma once

class QWidget;

namespace vexa {

class EmptyPanel;
class FoldOutPanel;

// `barHeight` 0: the bar is hidden and the panel and list start at the top.
void layoutListBelowBar(QWidget& screen, QWidget& bar, int barHeight, FoldOutPanel& panel,
                        QWidget& list, EmptyPanel& empty);

}  // namespace vexa
