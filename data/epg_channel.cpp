/*
 * Turns the programme guide's JSON answer into EpgChannel records, one per dictionary in the
 * "data" list. Each field is read through json_fields::text, so a missing or unusable field leaves
 * an empty string and a number becomes its decimal spelling.
 */
#include "data/epg_channel.h"

#include "data/json_fields.h"

namespace vexa {

namespace jf = json_fields;

EpgChannel EpgChannel::parseEpgChannel(const nlohmann::json& item) {
    EpgChannel channel;
    channel.channelName = jf::text(item, "channel");
    channel.groupName = jf::text(item, "group");
    channel.image = jf::text(item, "img");
    channel.liveUrl = jf::text(item, "url");
    channel.title = jf::text(item, "title");
    channel.nextTime = jf::text(item, "nexttime");
    channel.nextTitle = jf::text(item, "nexttitle");
    return channel;
}

std::vector<EpgChannel> EpgChannel::parseEpgChannelList(std::string_view answer) {
    const auto document = jf::readDocument(answer);
    return jf::readItems(document ? jf::listAt(&*document, "data") : nullptr, parseEpgChannel);
}

}  // namespace vexa
