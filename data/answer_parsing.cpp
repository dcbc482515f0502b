/*
 * Chooses the reader for an answer by its data type and caps the size of list results. parseAnswer
 * runs parseUnbounded, a switch that hands the text to the reader for that type, and turns a
 * reader's optional result into the empty result when it has no value. boundRows then trims any
 * vector of rows to kMaxListRows. deliversResult lists the same 24 data types that the switch has
 * readers for, so each type it accepts reaches a reader, though that reader may still yield the
 * empty result.
 */
#include "data/answer_parsing.h"

#include "data/json_fields.h"
#include "data/parser.h"
#include "data/text_encoding.h"
#include "data/xml_parser.h"

namespace vexa {

namespace {

// Lifts a reader's optional result into the result variant. No value becomes std::monostate, and a
// value is moved in as its own alternative, so T must be one of RequestResult's types.
template <typename T>
RequestResult OrEmpty(std::optional<T> value) {
    if (!value) {
        return std::monostate{};
    }
    return std::move(*value);
}

// Marks which result alternatives count as lists of rows that boundRows may cut. Any std::vector
// counts unless it is specialised below.
template <typename T>
struct IsRowList : std::false_type {};
template <typename T>
struct IsRowList<std::vector<T>> : std::true_type {};
// A play list's segments are no rows: a long video has many, and none is drawn.
template <>
struct IsRowList<std::vector<PlayItem>> : std::false_type {};
// A byte vector is not treated as rows either, so it is never cut.
template <>
struct IsRowList<std::vector<uint8_t>> : std::false_type {};

// Keeps the first kMaxListRows of a list of rows.
void boundRows(RequestResult& result) {
    // Only vector alternatives that IsRowList flags are trimmed, and every other alternative
    // passes through unchanged. For example, with kMaxListRows at 200, a search answer of 350
    // videos keeps its first 200, and one of 120 keeps all of them.
    std::visit(
        [](auto& value) {
            if constexpr (IsRowList<std::decay_t<decltype(value)>>::value) {
                if (value.size() > kMaxListRows) {
                    value.erase(value.begin() + kMaxListRows, value.end());
                }
            }
        },
        result);
}

// Declared here so that parseAnswer can be defined before it; it returns results before any row
// cap is applied.
RequestResult parseUnbounded(std::string_view answer, int dataType, int channelType,
                             const AddressTemplates& urls);

}  // namespace

// Must list the same data types that parseUnbounded has readers for. A type added to only one of
// the two switches either delivers nothing or always delivers the empty result.
bool deliversResult(int dataType) {
    using namespace data_type;
    switch (dataType) {
        case kPublishList:
        case kProgramList:
        case kArtsProgramList:
        case kSimpleVideoInfo:
        case kVideoInfo:
        case kRecommendImages:
        case kRecommendList:
        case kText:
        case kJson:
        case kRelativeList:
        case kSearchList:
        case kLiveList:
        case kEpgList:
        case kSearchKeywords:
        case kTopList:
        case kPlayList:
        case kManualRecommendList:
        case kMusicList:
        case kCommentList:
        case kCommentCount:
        case kUploadList:
        case kCommentReturn:
        case kLiveM3u8:
        case kLiveSportsList:
            return true;
        default:
            return false;
    }
}

RequestResult parseAnswer(std::string_view answer, int dataType, int channelType,
                          const AddressTemplates& urls) {
    // Capping after parsing keeps the row limit out of every reader.
    RequestResult result = parseUnbounded(answer, dataType, channelType, urls);
    boundRows(result);
    return result;
}

namespace {

RequestResult parseUnbounded(std::string_view answer, int dataType, int channelType,
                             const AddressTemplates& urls) {
    using namespace data_type;
    switch (dataType) {
        case kPublishList:
            return Video::parseVideoListFromPublishSystem(answer, channelType, urls);
        case kProgramList:
        case kArtsProgramList:
            return Video::parseProgramVideoList(answer, dataType, channelType, urls);
        case kSimpleVideoInfo:
            return OrEmpty(VideoDetail::parseSimpleVideoInfo(answer, urls));
        case kVideoInfo:
            return OrEmpty(VideoDetail::parseVideoInfo(answer, urls));
        case kRecommendImages:
            return Video::parseRecommendVideoImage(answer, urls);
        case kRecommendList:
            return Video::parseRecommendVideoList(answer, urls);
        case kText:
            // Text that is not valid UTF-8 yields the empty result instead of a string.
            if (!isValidUtf8(answer)) {
                return std::monostate{};
            }
            return std::string(answer);
        case kJson: {
            auto document = json_fields::readDocument(answer);
            // A document that does not read, or whose top level is a number, string, boolean or
            // null, yields the empty result; only objects and arrays are delivered.
            if (!document || !(document->is_object() || document->is_array())) {
                return std::monostate{};
            }
            return std::move(*document);
        }
        case kRelativeList:
            return Video::parseRelativeVideoList(answer, channelType, urls);
        case kSearchList:
            return Video::parseSearchVideoList(answer, urls);
        case kLiveList:
            return LiveVideo::parseLiveVideoList(answer);
        case kEpgList:
            return EpgChannel::parseEpgChannelList(answer);
        case kSearchKeywords:
            return OrEmpty(Parser::parseSearchKeywords(answer));
        case kTopList:
            return Video::parseTopVideoList(answer, channelType, urls);
        case kPlayList:
        case kManualRecommendList:
            // Both of these data types are read by XmlParser, which is built for each answer and
            // is also given the data type.
            return XmlParser(answer, dataType, urls).result();
        case kMusicList:
            return Video::parseMusicVideoList(answer, urls);
        case kCommentList:
            return VideoDetail::parseCommentInfo(answer);
        case kCommentCount:
            return VideoDetail::parseCommentNum(answer);
        case kUploadList:
            return Video::parseVideoUploadList(answer, channelType, urls);
        case kCommentReturn:
            return VideoDetail::parseCommentReturn(answer);
        case kLiveM3u8:
            return OrEmpty(Video::parseM3u8Url(answer));
        case kLiveSportsList:
            return LiveVideo::parseLiveSportsVideoList(answer);
        // Reserved and unknown data types end here with the empty result, matching the false that
        // deliversResult gives them.
        default:
            return std::monostate{};
    }
}

}  // namespace
}  // namespace vexa
