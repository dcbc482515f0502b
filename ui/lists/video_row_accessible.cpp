/*
 * Exposes a VideoRowList to Qt's accessibility bridge without a widget per row: a factory gives Qt
 * a ListAccessible for the list, whose children are one RowAccessible per model row followed by
 * the list's own child widgets other than the viewport. A RowAccessible holds only a list, a row
 * and a part number. Every query rebuilds the row's parts with rowParts from the current model
 * item and the delegate's layout, so names, rects and presses follow the model. Interfaces are
 * registered through VideoRowList::accessiblePart, which caches ids by (row, part), so repeated
 * child() calls return the same pointer that indexOfChild compares against. A press goes to
 * VideoRowList::activate, the path a click takes.
 */
#include "ui/lists/video_row_accessible.h"

#include <QAccessibleWidget>
#include <QWindow>
#include <vector>

#include "ui/lists/video_row_list.h"

namespace vexa {
namespace {

// One accessible node of a row. Entry 0 is the row itself and later entries are its children, so
// childCount is the vector size minus one and child index i maps to part i + 1. A press on the
// node passes `button` to activate; kNone with pressable set means a press on the row as a whole.
struct Part {
    QAccessible::Role role;
    QString name;
    QString description;
    QRect rect;  // in the viewport
    RowButton button = RowButton::kNone;
    bool pressable = false;
};

// The parts of a row, the row itself first.
std::vector<Part> rowParts(const VideoRowList& list, int row) {
    const VideoRowItem& item = list.rows().item(row);
    const QRect rect = list.rowRect(row);
    std::vector<Part> parts;
    switch (item.kind) {
        case VideoRowItem::Kind::kVideo: {
            // The row part covers the whole visual rect and is pressable; the buttons below carry
            // their own RowButton, so doAction reaches watchLater, favourite or showVideoInfo.
            parts.push_back({QAccessible::ListItem, item.title(), {}, rect, {}, true});
            const VideoRowParts where = videoRowParts(item, rect);
            // Text parts keep the default kNone and pressable false, so they offer no action.
            parts.push_back({QAccessible::StaticText, item.title(), "video title", where.title});
            if (!item.facts().isEmpty()) {
                parts.push_back(
                    {QAccessible::StaticText, item.facts(), "video facts", where.facts});
            }
            const QString marked = "marked";
            // videoRowParts sets watchLater and favourite together from look.saveButtons, so
            // testing one rect covers both buttons.
            if (!where.watchLater.isEmpty()) {
                // The description reads "marked" while the item's mark is set and is empty
                // otherwise, so a screen reader can tell the two states apart.
                parts.push_back({QAccessible::Button, "以后观看", item.laterMarked ? marked : "",
                                 where.watchLater, RowButton::kWatchLater, true});
                parts.push_back({QAccessible::Button, "收藏", item.favouriteMarked ? marked : "",
                                 where.favourite, RowButton::kFavourite, true});
            }
            if (!where.info.isEmpty()) {
                parts.push_back(
                    {QAccessible::Button, "详情", {}, where.info, RowButton::kInfo, true});
            }
            break;
        }
        case VideoRowItem::Kind::kLive: {
            // A programme on air plays, one to come opens its page if it has one; any other
            // does nothing when tapped, so it offers no press either.
            const int state = item.live.getState();
            const bool opens = state == LiveVideo::kOnAir ||
                               (state == LiveVideo::kNotStarted && !item.live.topicUrl.empty());
            // The row's pressable follows `opens`, so an ended cast, or one not started and
            // without a topic address, lists no action.
            parts.push_back({QAccessible::ListItem, item.title(), {}, rect, {}, opens});
            const LiveRowParts where = liveRowParts(rect);
            parts.push_back({QAccessible::StaticText, item.title(), "live title", where.title});
            parts.push_back(
                {QAccessible::StaticText, liveTimeText(item.live), "live time", where.time});
            parts.push_back(
                {QAccessible::StaticText, liveStateText(item.live), "live state", where.state});
            break;
        }
        case VideoRowItem::Kind::kSection:
            // A section row is a single part, so its childCount is 0.
            parts.push_back({QAccessible::StaticText, item.label, "live section", rect});
            break;
        case VideoRowItem::Kind::kMore:
            // The more row is one button whose name is a fixed word followed by the item's label;
            // activate sends non-video rows to `opened`.
            parts.push_back({QAccessible::Button, "更多" + item.label, {}, rect, {}, true});
            break;
        case VideoRowItem::Kind::kFocus:
            // This part is used only while the row has no index widget; once one is set,
            // rowInterface returns that widget's interface instead.
            parts.push_back({QAccessible::ListItem, {}, {}, rect});
            break;
    }
    return parts;
}

// Declared ahead because RowAccessible::parent needs it, while its body constructs RowAccessible.
QAccessibleInterface* rowInterface(VideoRowList& list, int row);

// A row (part 0) or one of its parts.
class RowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowAccessible(VideoRowList& list, int row, int part) : list_(&list), row_(row), part_(part) {}

    // list_ is a QPointer and becomes null when the list is destroyed; every other query checks
    // this first, because me() indexes the model by row_.
    bool isValid() const override { return list_ != nullptr && row_ < list_->rows().rowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_->window()->windowHandle(); }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    // Coordinates are global, as rect() maps part rects to the screen; the first child whose rect
    // holds the point wins.
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* found = child(i);
            if (found != nullptr && found->rect().contains(x, y)) {
                return found;
            }
        }
        return nullptr;
    }
    // A part's parent is fetched through the cache, so it is the same pointer its row handed out.
    QAccessibleInterface* parent() const override {
        return part_ == 0 ? QAccessible::queryAccessibleInterface(list_.data())
                          : rowInterface(*list_, row_);
    }
    // Only a row (part 0) has children. The factory lambda runs only on a cache miss; index 0
    // creates part 1, the first entry after the row itself.
    QAccessibleInterface* child(int index) const override {
        if (part_ != 0 || index < 0 || index >= childCount()) {
            return nullptr;
        }
        VideoRowList* list = list_;
        const int row = row_;
        const int part = index + 1;
        return QAccessible::accessibleInterface(list_->accessiblePart(
            row_, part, [list, row, part] { return new RowAccessible(*list, row, part); }));
    }
    int childCount() const override {
        // Example: a video row with facts, both save buttons and an info button has 6 parts, so 5
        // children.
        return part_ == 0 && isValid() ? static_cast<int>(rowParts(*list_, row_).size()) - 1 : 0;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i) {
            if (this->child(i) == child) {
                return i;
            }
        }
        return -1;
    }

    QString text(QAccessible::Text kind) const override {
        if (!isValid()) {
            return {};
        }
        const Part part = me();
        // Only Name and Description are answered; any other text kind is empty.
        return kind == QAccessible::Name          ? part.name
               : kind == QAccessible::Description ? part.description
                                                  : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        const QRect shown = me().rect;
        // Part rects are in viewport coordinates, because the delegate lays them out from
        // option.rect, so the top-left is mapped to the screen and the size kept.
        return QRect(list_->viewport()->mapToGlobal(shown.topLeft()), shown.size());
    }
    QAccessible::Role role() const override { return isValid() ? me().role : QAccessible::NoRole; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        // A part counts as shown when the list is visible and its rect meets the viewport;
        // invisible and offscreen both follow this one test.
        const bool shown = list_->isVisible() && list_->viewport()->rect().intersects(me().rect);
        state.invisible = !shown;
        state.offscreen = !shown;
        if (part_ == 0) {
            state.focusable = true;
            // Only the row is focusable. It is focused when the list has focus and its row is
            // current, the row keyPressEvent activates on Enter.
            state.focused = list_->hasFocus() && list_->currentIndex().row() == row_;
        }
        if (me().button != RowButton::kNone) {
            // Every button part, info included, is disabled while the item is saving; watchLater
            // and favourite return early in that state.
            state.disabled = list_->rows().item(row_).saving;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // Only the action interface is offered; the cast selects this object's
        // QAccessibleActionInterface base.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override {
        return isValid() && me().pressable ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& action) override {
        // Validity and pressability are checked again because the row may have changed since
        // actionNames was read.
        if (action == pressAction() && isValid() && me().pressable) {
            list_->activate(row_, me().button);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Rebuilds the whole row and copies entry part_, 0 being the row itself.
    Part me() const { return rowParts(*list_, row_)[static_cast<size_t>(part_)]; }

    QPointer<VideoRowList> list_;
    int row_;
    int part_;
};

QAccessibleInterface* rowInterface(VideoRowList& list, int row) {
    // A row with an index widget, the gallery set through setFocusWidget, is represented by that
    // widget's own interface; any other row gets a cached RowAccessible for part 0.
    if (QWidget* widget = list.indexWidget(list.rows().index(row))) {
        return QAccessible::queryAccessibleInterface(widget);
    }
    VideoRowList* at = &list;
    return QAccessible::accessibleInterface(
        list.accessiblePart(row, 0, [at, row] { return new RowAccessible(*at, row, 0); }));
}

// The rows first, then the list's own widgets but its viewport (the pull strips, an offline
// mark): the viewport's only widget is the gallery, which its row stands for.
class ListAccessible final : public QAccessibleWidget {
public:
    explicit ListAccessible(VideoRowList* list) : QAccessibleWidget(list, QAccessible::List) {}

    int childCount() const override {
        // Model rows come first, then the other widgets. Example: with 10 rows and two other
        // widgets, index 10 is others()[0] and index 11 is others()[1].
        return list().rows().rowCount() + static_cast<int>(others().size());
    }
    QAccessibleInterface* child(int index) const override {
        const int rows = list().rows().rowCount();
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        return index < rows ? rowInterface(list(), index)
                            : others()[static_cast<size_t>(index - rows)];
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i) {
            if (this->child(i) == child) {
                return i;
            }
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // The pull strips lie over the rows, so they are tested first, but only while visible;
        // otherwise the global point is mapped into the viewport to find a row.
        for (QAccessibleInterface* other : others()) {
            if (other->rect().contains(x, y) && !other->state().invisible) {
                return other;
            }
        }
        const QModelIndex index = list().indexAt(list().viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? rowInterface(list(), index.row()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        return list().currentIndex().isValid() ? rowInterface(list(), list().currentIndex().row())
                                               : nullptr;
    }

private:
    VideoRowList& list() const { return *static_cast<VideoRowList*>(widget()); }
    std::vector<QAccessibleInterface*> others() const {
        std::vector<QAccessibleInterface*> found;
        // Walks the base class's children rather than this class's override, which counts others()
        // and would recurse.
        for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
            QAccessibleInterface* other = QAccessibleWidget::child(i);
            if (other != nullptr && other->object() != list().viewport()) {
                found.push_back(other);
            }
        }
        return found;
    }
};

QAccessibleInterface* listFactory(const QString& className, QObject* object) {
    // Any other class gets nullptr, so Qt keeps looking for another interface.
    if (className == QLatin1String(VideoRowList::staticMetaObject.className())) {
        return new ListAccessible(static_cast<VideoRowList*>(object));
    }
    return nullptr;
}

}  // namespace

void installVideoRowAccessibility() {
    // A function-local static runs the installation once, however many lists are built.
    static const bool installed = [] {
        QAccessible::installFactory(listFactory);
        return true;
    }();
    // Marks the static as used.
    static_cast<void>(installed);
}

}  // namespace vexa
