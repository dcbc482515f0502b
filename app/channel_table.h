// What the channel list screen does for each channel: its title, which request fills it,
// and which parts of the sort bar it offers. Also the channels the picker offers.
#pragma once

#include <string>
#include <vector>

namespace vexa {

enum class ChannelRequest {
    kNone,         // no channel chosen yet
    kChannelList,  // the channel's own list, filtered and sorted
    kMusicList,    // the music service's list with its five filter rows combined
    kHome,         // the focus images, the hand-picked items and the recommended list
};

struct ChannelInfo {
    std::string title;  // the navigation title
    ChannelRequest request = ChannelRequest::kChannelList;
    bool sortBar = true;           // the sort bar is shown
    bool catalogueToggle = false;  // the sort bar offers the catalogue's fold-out
};

// The value a new screen starts with: no channel yet.
inline constexpr int kNoChannel = 14;

ChannelInfo channelInfo(int channelType);

struct PickerChannel {
    int channelType;
    std::string name;  // the button's text
};

// The channels the picker offers, in its order.
const std::vector<PickerChannel>& pickerChannels();

}  // namespace vexa
