/*
 * Builds the filter categories and filters for each portal channel from fixed tables.
 * getFilterType and getChannelFilter sort a channel into one of four kinds. Programme channels
 * (movie, teleplay, arts, cartoon) have three categories built by TypeEntries, AreaEntries and
 * YearEntries. Music picks its rows by category name. Live, top-list and search return the same
 * rows whatever category is asked for. The remaining channels with filters have one category from
 * SingleCategory. Build turns a table of Entry rows into ChannelFilter values that carry the
 * category name asked for, and channels of none of these kinds get empty lists.
 */
#include "data/channel_filter.h"

#include <string_view>
#include <utility>

#include "data/genre_names.h"

namespace vexa {

namespace {

// One row of a filter table: the text shown, then the query parameter name and value. The pointers
// refer to string literals, including those that programmeCatalogue returns, so they stay valid
// after a table is returned.
struct Entry {
    const char* name;
    const char* paraName;
    const char* paraValue;
};

using Entries = std::vector<Entry>;

// Every filter gets the category passed in, not a name stored in the table, so the same rows serve
// under whatever name the caller used.
std::vector<ChannelFilter> Build(const std::string& category, const Entries& entries) {
    std::vector<ChannelFilter> filters;
    filters.reserve(entries.size());
    for (const auto& e : entries) {
        filters.push_back(ChannelFilter::initWithData(category, e.name, e.paraName, e.paraValue));
    }
    return filters;
}

// The "全部" entry of the programme catalogue's categories names the catalogue.
const char* ProgrammeCatalogue(int channelType) {
    // Channels without a catalogue get an empty name, so an Entry never holds nullptr. The callers
    // in this file only reach this for channels that have a catalogue.
    const char* name = programmeCatalogue(channelType);
    return name != nullptr ? name : "";
}

Entries TypeEntries(int channelType) {
    // The first row of each programme table lifts the restriction. Its parameter name is the
    // catalogue, for example movie, and its value is index.
    Entries entries{{kAllFilterName, ProgrammeCatalogue(channelType), "index"}};
    // Query values by position: the row at position i of a list gets the text of i + 1.
    static const char* const kNumbers[] = {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",
                                           "10", "11", "12", "13", "14", "15", "16", "17", "18",
                                           "19", "20", "21", "22", "23", "24", "25"};
    switch (channelType) {
        case channel_type::kMovie:
        case channel_type::kTeleplay:
            // Genre i takes number i + 1, so the first genre sends type with value 1. This indexes
            // kNumbers by genre position, so it relies on there being no more genres than its 25
            // entries.
            for (size_t i = 0; i < kGenreNames.size(); ++i) {
                entries.push_back({kGenreNames[i], "type", kNumbers[i]});
            }
            break;
        case channel_type::kArts:
            for (const char* name :
                 {"真人秀", "访谈", "搞笑", "游戏", "选秀", "时尚", "杂谈", "情感", "盛会"}) {
                // entries already holds the all row, so size() - 1 is the position of the row
                // being added. The first name gets 1 and the ninth gets 9; the cartoon list below
                // runs from 1 to 10.
                entries.push_back({name, "type", kNumbers[entries.size() - 1]});
            }
            break;
        case channel_type::kCartoon:
            for (const char* name :
                 {"搞笑", "剧情", "冒险", "魔幻", "励志", "体育", "益智", "神话", "童话", "真人"}) {
                entries.push_back({name, "type", kNumbers[entries.size() - 1]});
            }
            break;
        case channel_type::kDocumentary:
            // Documentary has two types with fixed numbers. It reaches this table through
            // SingleCategory, not as a programme channel.
            entries.push_back({"人文纪实", "type", "1"});
            entries.push_back({"探索发现", "type", "2"});
            break;
        default:
            break;
    }
    return entries;
}

Entries AreaEntries(int channelType) {
    // The area rows are the same for every programme channel, except that teleplay shows a
    // different name for area 3.
    return {{kAllFilterName, ProgrammeCatalogue(channelType), "index"},
            {"大陆", "area", "1"},
            {"香港", "area", "2"},
            {channelType == channel_type::kTeleplay ? "港台" : "台湾", "area", "3"},
            {"美国", "area", "4"},
            {"韩国", "area", "5"},
            {"欧洲", "area", "6"},
            {"日本", "area", "7"},
            {"其他", "area", "8"}};
}

Entries YearEntries(int channelType) {
    // Years run newest first, and a last row covers everything older with the value earlier.
    return {{kAllFilterName, ProgrammeCatalogue(channelType), "index"},
            {"2011", "year", "2011"},
            {"2010", "year", "2010"},
            {"2009", "year", "2009"},
            {"2008", "year", "2008"},
            {"更早", "year", "earlier"}};
}

Entries MusicEntries(std::string_view category) {
    // Music categories are told apart by name alone. The all row of each one sends an empty
    // parameter name and value. A name not listed here falls through to the empty table, so
    // getChannelFilter returns no filters for it.
    if (category == "风格") {
        return {{kAllFilterName, "", ""},   {"摇滚", "st", "rock"},    {"流行", "st", "pop"},
                {"民谣", "st", "folk"},     {"乡村", "st", "country"}, {"世界音乐", "st", "world"},
                {"轻音乐", "st", "light"},  {"古典", "st", "classic"}, {"Hip-Hop", "st", "Hip-Hop"},
                {"R&B", "st", "R&B"},       {"舞曲", "st", "dance"},   {"电子", "st", "electronic"},
                {"民族", "st", "national"}, {"Indie", "st", "indie"},  {"其他", "st", "other"}};
    }
    if (category == "地区") {
        return {{kAllFilterName, "", ""},
                {"华语", "ar", "cn"},
                {"欧美", "ar", "eu"},
                {"日韩", "ar", "jk"},
                {"其他", "ar", "other"}};
    }
    if (category == "年代") {
        return {{kAllFilterName, "", ""},
                {"80年代", "ag", "198"},
                {"90年代", "ag", "199"},
                {"00年代", "ag", "200"},
                {"2011", "ag", "2011"}};
    }
    if (category == "类别") {
        return {{kAllFilterName, "", ""},
                {"男歌手", "ty", "M"},
                {"女歌手", "ty", "F"},
                {"乐队/组合", "ty", "G"}};
    }
    if (category == "版本") {
        return {{kAllFilterName, "", ""},
                {"MV", "ve", "MV"},
                {"现场版", "ve", "live"},
                {"网友翻唱", "ve", "cover"}};
    }
    return {};
}

// The channel's one category and its filters, for the channels that have a single one.
std::pair<const char*, Entries> SingleCategory(int channelType) {
    // Each case gives the category name that getFilterType shows and the rows that
    // getChannelFilter builds when that same name is asked for. In most of these tables the
    // parameter name is empty and only the value is set.
    switch (channelType) {
        case channel_type::kNews:
            return {"新闻",
                    {{kAllFilterName, "xwzx", ""},
                     {"国内新闻", "xwzx", "gnxw"},
                     {"国际新闻", "xwzx", "gjxw"},
                     {"社会新闻", "xwzx", "shxw"},
                     {"财经新闻", "cj3", ""},
                     {"科技新闻", "kjsd", ""}}};
        case channel_type::kSports:
            return {"体育",
                    {{kAllFilterName, "", ""},
                     {"NBA", "", "lq-NBA"},
                     {"CBA", "", "lq-CBA"},
                     {"英超", "", "gjzt-ygl"},
                     {"意甲", "", "gjzt-ydl"},
                     {"西甲", "", "gjzt-xby"},
                     {"中超", "", "gnzt-jA"},
                     {"综合", "", "zhty"}}};
        case channel_type::kEntertainment:
            return {"娱乐",
                    {{kAllFilterName, "", ""},
                     {"娱乐快报", "", "vqylkb"},
                     {"明星", "", "mxqjc"},
                     {"电影", "", "dybk"},
                     {"电视", "", "dsqy"}}};
        case channel_type::kFunny:
            return {"搞笑",
                    {{kAllFilterName, "", "gx1"},
                     {"爆笑宠物", "", "gx--dwyfk"},
                     {"哈哈趣闻", "", "gx--xdncj"},
                     {"整蛊恶搞", "", "gx--egwjx"},
                     {"相声二人转", "", "gx--xserz"}}};
        case channel_type::kReporter:
            return {"拍客",
                    {{kAllFilterName, "", "pk"},
                     {"重磅推荐", "", "pk--zbtj"},
                     {"Plumo爆料", "", "pk--plbl"},
                     {"新闻快爆", "", "pk--xwbl"},
                     {"囧人囧事", "", "pk--shsp"},
                     {"伊人风采", "", "pk--ssnx"},
                     {"天下奇闻", "", "pk--pbtx"}}};
        case channel_type::kMicroVideo:
            return {"微视频",
                    {{kAllFilterName, "", "yc3"},
                     {"搞笑动画", "", "yc--gxdh"},
                     {"公益短片", "", "yc--gydp"},
                     {"动画游戏", "", "yc--dhyx"},
                     {"校园DV", "", "yc--xyDV"}}};
        case channel_type::kFashion:
            return {"时尚",
                    {{kAllFilterName, "", ""},
                     {"服饰潮流", "", "lxfs"},
                     {"美容护肤", "", "mr"},
                     {"健康养生", "", "jkzc"},
                     {"情感话题", "", "xqal"},
                     {"综艺八卦", "", "sn"},
                     {"生活方式", "", "sp"}}};
        case channel_type::kDocumentary:
            // Documentary takes its single category from TypeEntries, so it gets the all row plus
            // its two types.
            return {"类型", TypeEntries(channelType)};
        default:
            // nullptr marks a channel without a single category, and both callers check for it
            // before using the name.
            return {nullptr, {}};
    }
}

// The live, top-list and search screens list the same filters whatever category they name.
Entries AnyCategoryEntries(int channelType) {
    // These rows come back for any category name, even one that the channel's getFilterType does
    // not list. An empty table here means the channel is not one of these three.
    switch (channelType) {
        case channel_type::kLive:
            return {{"体育赛事", "", "0"}, {"嘉宾访谈", "", "1"}};
        case channel_type::kTopLists:
            return {{"全站", "", "14"}, {"新闻", "", "0"},  {"体育", "", "1"},  {"娱乐", "", "2"},
                    {"音乐", "", "15"}, {"搞笑", "", "6"},  {"原创", "", "16"}, {"教育", "", "17"},
                    {"拍客", "", "7"},  {"科技", "", "18"}, {"财经", "", "19"}, {"汽车", "", "20"},
                    {"时尚", "", "21"}, {"游戏", "", "22"}, {"育儿", "", "23"}};
        case channel_type::kSearch:
            return {{"电视剧", "", "1"},   {"电影", "", "2"},     {"新闻", "", "3"},
                    {"电视节目", "", "5"}, {"嘉宾聊天", "", "6"}, {"纪录片", "", "7"},
                    {"动画", "", "8"},     {"原创", "", "9"}};
        default:
            return {};
    }
}

// Documentary is not counted here even though it has a catalogue; it goes the single-category way
// instead.
bool IsProgrammeChannel(int channelType) {
    return channelType == channel_type::kMovie || channelType == channel_type::kTeleplay ||
           channelType == channel_type::kArts || channelType == channel_type::kCartoon;
}

}  // namespace

// Covers the four programme channels plus documentary. Every other channel, including those with
// filters, gets nullptr.
const char* programmeCatalogue(int channelType) {
    switch (channelType) {
        case channel_type::kMovie:
            return "movie";
        case channel_type::kTeleplay:
            return "teleplay";
        case channel_type::kArts:
            return "arts";
        case channel_type::kCartoon:
            return "cartoon";
        case channel_type::kDocumentary:
            return "documentary";
        default:
            return nullptr;
    }
}

ChannelFilter ChannelFilter::initWithData(std::string filterType, std::string filterName,
                                          std::string paraName, std::string paraValue) {
    return ChannelFilter{std::move(filterType), std::move(filterName), std::move(paraName),
                         std::move(paraValue)};
}

std::vector<std::string> ChannelFilter::getFilterType(int channelType) {
    // The checks run in the same order as in getChannelFilter, so a channel's categories and its
    // filters come from the same kind of table.
    if (IsProgrammeChannel(channelType)) {
        return {"类型", "地区", "年份"};
    }
    switch (channelType) {
        case channel_type::kMusic:
            return {"风格", "地区", "年代", "类别", "版本"};
        case channel_type::kLive:
            return {"直播"};
        case channel_type::kTopLists:
            return {"排行榜"};
        case channel_type::kSearch:
            return {"搜索"};
        default:
            break;
    }
    // The rest have one category or none. For example, home and whole-site channels get an empty
    // list.
    const auto single = SingleCategory(channelType);
    if (single.first == nullptr) {
        return {};
    }
    return {single.first};
}

std::vector<ChannelFilter> ChannelFilter::getChannelFilter(int channelType,
                                                           const std::string& filterType) {
    // A programme channel answers only to its three category names. Any other name, even one that
    // is valid for another channel, gives an empty list.
    if (IsProgrammeChannel(channelType)) {
        if (filterType == "类型") {
            return Build(filterType, TypeEntries(channelType));
        }
        if (filterType == "地区") {
            return Build(filterType, AreaEntries(channelType));
        }
        if (filterType == "年份") {
            return Build(filterType, YearEntries(channelType));
        }
        return {};
    }
    if (channelType == channel_type::kMusic) {
        // Music passes the category name through, and MusicEntries gives no rows for a name it
        // does not know.
        return Build(filterType, MusicEntries(filterType));
    }
    // This runs before the single-category check because these three channels never compare the
    // category name.
    const Entries any = AnyCategoryEntries(channelType);
    if (!any.empty()) {
        return Build(filterType, any);
    }
    const auto single = SingleCategory(channelType);
    // The name must match exactly. For example, the news channel answers only its own category,
    // and any other name gives an empty list.
    if (single.first == nullptr || filterType != single.first) {
        return {};
    }
    return Build(filterType, single.second);
}

}  // namespace vexa
