/*
 * Parses the two XML answers with expat through one event-driven reader. Each start tag resets the
 * collected text, a record element appends a new record, and the end of that same element stores
 * its text into the newest record. The play list is parsed in the encoding it declares. The
 * hand-picked list is first converted from GB18030 to UTF-8 and parsed from its <DOCUMENT> tag on.
 * TakeResult then moves out the records, or returns monostate when no record element was seen.
 */
#include "data/xml_parser.h"

#include <expat.h>

#include <climits>
#include <string>

#include "data/json_fields.h"
#include "data/recommended_address.h"
#include "data/text_encoding.h"
#include "data/xml_chinese_encoding.h"

namespace vexa {

namespace {

// Receives the reader's events; the record element opens a record, the fields are stored
// when their element ends.
class FeedReader {
public:
    // urls_ is kept as a reference, so the AddressTemplates must outlive the reader; here both
    // live within one constructor call.
    FeedReader(int dataType, const AddressTemplates& urls) : data_type_(dataType), urls_(urls) {}

    void Read(std::string_view document, const char* encoding) {
        XML_Parser parser = XML_ParserCreate(encoding);
        if (parser == nullptr) {
            return;
        }
        XML_SetUserData(parser, this);
        // Registered before the first XML_Parse, so a GB declaration at the top of the document is
        // already recognised.
        enableChineseEncodings(parser);
        XML_SetElementHandler(parser, &FeedReader::OnStart, &FeedReader::OnEnd);
        XML_SetCharacterDataHandler(parser, &FeedReader::OnText);
        XML_SetCdataSectionHandler(parser, &FeedReader::OnCdataStart, &FeedReader::OnCdataEnd);
        // Fed in pieces that fit expat's int length; a fault stops the reading there.
        bool ok = true;
        while (ok && !document.empty()) {
            const size_t piece = std::min<size_t>(document.size(), INT_MAX / 2);
            ok = XML_Parse(parser, document.data(), static_cast<int>(piece), XML_FALSE) ==
                 XML_STATUS_OK;
            document.remove_prefix(piece);
        }
        // The final call tells expat the input is complete. Its status is not checked, so records
        // stored before a fault are kept.
        if (ok) {
            XML_Parse(parser, nullptr, 0, XML_TRUE);
        }
        XML_ParserFree(parser);
    }

    RequestResult TakeResult() {
        // Without a <durl> record the result is monostate, even if a <vname> was read.
        if (data_type_ == XmlParser::kPlayList && started_) {
            for (PlayItem& item : items_) {
                // Every segment gets the same name: the text of the last <vname> stored.
                item.videoName = video_name_;
            }
            return std::move(items_);
        }
        if (data_type_ == XmlParser::kManualRecommendations && started_) {
            return std::move(videos_);
        }
        return std::monostate{};
    }

private:
    static void OnStart(void* self, const XML_Char* name, const XML_Char**) {
        static_cast<FeedReader*>(self)->Start(name);
    }
    static void OnEnd(void* self, const XML_Char* name) {
        static_cast<FeedReader*>(self)->End(name);
    }
    static void OnText(void* self, const XML_Char* text, int length) {
        auto* reader = static_cast<FeedReader*>(self);
        (reader->in_cdata_ ? reader->cdata_ : reader->text_)
            .append(text, static_cast<size_t>(length));
    }
    static void OnCdataStart(void* self) { static_cast<FeedReader*>(self)->in_cdata_ = true; }
    static void OnCdataEnd(void* self) { static_cast<FeedReader*>(self)->in_cdata_ = false; }

    void Start(std::string_view name) {
        // Only the latest start tag is remembered, so only leaf elements are stored. In
        // <durl><order>1</order></durl>, </order> stores "1" and clears element_; </durl> then
        // compares "durl" with "" and stores nothing.
        element_ = name;
        text_.clear();
        cdata_.clear();
        if (data_type_ == XmlParser::kPlayList && name == "durl") {
            items_.emplace_back();
            started_ = true;
        } else if (data_type_ == XmlParser::kManualRecommendations && name == "item") {
            Video video;
            video.channelType = channel_type::kManualItem;
            videos_.push_back(std::move(video));
            started_ = true;
        }
    }

    void End(std::string_view name) {
        if (name == element_) {
            Store();
        }
        element_.clear();
        text_.clear();
        cdata_.clear();
    }

    void Store() {
        if (data_type_ == XmlParser::kPlayList && element_ == "vname") {
            // CDATA wins over plain text when the element has any.
            video_name_ = cdata_.empty() ? text_ : cdata_;
        } else if (data_type_ == XmlParser::kPlayList && !items_.empty()) {
            PlayItem& item = items_.back();
            if (element_ == "order") {
                item.order = json_fields::intValue(nlohmann::json(text_));
            } else if (element_ == "length") {
                item.length = json_fields::intValue(nlohmann::json(text_));
            } else if (element_ == "url") {
                // The address is read only from CDATA, so a URL written as plain text leaves
                // item.url empty.
                item.url = cdata_;
            }
        } else if (data_type_ == XmlParser::kManualRecommendations && !videos_.empty()) {
            Video& video = videos_.back();
            if (element_ == "title") {
                video.title = text_;
            } else if (element_ == "url") {
                video.shareUrl = cdata_;
                if (!cdata_.empty()) {
                    // Only a non-empty address is passed to applyRecommendedAddress.
                    applyRecommendedAddress(video, cdata_, urls_);
                }
                // Set again after applyRecommendedAddress, so the record stays a manual item
                // whatever that call wrote.
                video.channelType = channel_type::kManualItem;
            } else if (element_ == "img") {
                video.thumbnailUrl = cdata_;
            }
        }
    }

    const int data_type_;
    const AddressTemplates& urls_;
    std::string element_;
    std::string text_;   // character data of the current element outside CDATA blocks
    std::string cdata_;  // and inside them
    bool in_cdata_ = false;
    // Becomes true once any record element has opened; TakeResult returns records only then.
    bool started_ = false;
    std::vector<PlayItem> items_;
    std::string video_name_;  // the play list's <vname>
    std::vector<Video> videos_;
};

}  // namespace

XmlParser::XmlParser(std::string_view answer, int dataType, const AddressTemplates& urls) {
    FeedReader reader(dataType, urls);
    if (dataType == kPlayList) {
        reader.Read(answer, nullptr);
    } else if (dataType == kManualRecommendations) {
        const auto text = gb18030ToUtf8(answer);
        // A failed conversion, or a missing <DOCUMENT> tag, leaves result_ in its default state.
        if (!text) {
            return;
        }
        const size_t start = text->find("<DOCUMENT>");
        if (start == std::string::npos) {
            return;
        }
        // Parsing starts at <DOCUMENT>, which skips any XML declaration before it, so the UTF-8
        // encoding is named here explicitly.
        reader.Read(std::string_view(*text).substr(start), "UTF-8");
    }
    result_ = reader.TakeResult();
}

}  // namespace vexa
