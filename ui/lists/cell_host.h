// The screen a video row sits on: what the row shows and offers depends on which screen
// that is, and the rows of some screens tell it when one was deleted.
#pragma once

namespace vexa {

class VideoCellView;

enum class CellHostKind {
    kMySpace,  // my space's strips
    kMyMore,   // my space's full lists
};

class CellHost {
public:
    virtual CellHostKind cellHostKind() const = 0;
    // A row was deleted in edit mode from the list tagged `listTag`; `left` are in it now.
    virtual void rowDeleted(VideoCellView*, int listTag, int left) {
        static_cast<void>(listTag);
        static_cast<void>(left);
    }

protected:
    ~CellHost() = default;
};

}  // namespace vexa
