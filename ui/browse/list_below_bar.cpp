/*
 * Places a list screen's parts from its current size. The bar sits on top, and the panel gets the
 * area below the bar. The list starts after the bar and the panel's current height. The empty
 * panel covers the list when shown, and the waiting indicator is centred on the list. A screen 800
 * high with a bar of 44 and a panel at 120 puts the list at y 164, 636 high.
 */
#include "ui/browse/list_below_bar.h"

#include <QWidget>

#include "ui/browse/fold_out_panel.h"
#include "ui/browse/sort_bar.h"
#include "ui/lists/empty_panel.h"
#include "ui/shell/waiting_indicator.h"

namespace vexa {

void layoutListBelowBar(QWidget& screen, QWidget& bar, int barHeight, FoldOutPanel& panel,
                        QWidget& list, EmptyPanel& empty) {
    const int width = screen.width();
    const int height = screen.height();
    // The bar always gets SortBar::kHeight; barHeight only decides its visibility and where the
    // rest begins.
    bar.setGeometry(0, 0, width, SortBar::kHeight);
    bar.setVisible(barHeight > 0);
    panel.setArea(QRect(0, barHeight, width, height - barHeight));
    const int unfolded = panel.height();
    list.setGeometry(0, barHeight + unfolded, width, height - barHeight - unfolded);
    if (!empty.isHidden()) {
        empty.showOver(list.geometry());
    }
    moveWaitingView(&screen, list.geometry().center());
}

}  // namespace vexa
