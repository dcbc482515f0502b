// The screen a video row sits on: what the row shows and offers depends on which screen
// that is, and the rows of some screens tell it when one was deleted.
#pragma once

#include "app/channel_table.h"

namespace vexa {

class VideoCellView;

enum class CellHostKind {
    kVideoList,     // a channel's list or the home tab
    kSearchResult,  // search results
    kTopList,       // the top lists
    kMySpace,       // my space's strips
    kMyMore,        // my space's full lists
    kOther,
};

class CellHost {
public:
    virtual CellHostKind cellHostKind() const = 0;
    // The channel shown; rows of a channel list change with it.
    virtual int getChannelType() const { return kNoChannel; }
    // A row was deleted in edit mode from the list tagged `listTag`; `left` are in it now.
    virtual void rowDeleted(VideoCellView*, int listTag, int left) {
        static_cast<void>(listTag);
        static_cast<void>(left);
    }

protected:
    ~CellHost() = default;
};

}  // namespace vexa
