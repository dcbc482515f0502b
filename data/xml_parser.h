// Reader of the two XML answers: a video's play list (data type 18, its segments) and the
// home channel's hand-picked list (data type 20, in GB18030).
#pragma once

#include <string_view>

#include "data/address_templates.h"
#include "data/request_result.h"

namespace vexa {

class XmlParser {
public:
    static constexpr int kPlayList = 18;
    static constexpr int kManualRecommendations = 20;

    // Parses at once. A document that is not well formed ends the reading at the fault and
    // keeps what was read until then.
    XmlParser(std::string_view answer, int dataType, const AddressTemplates& urls);

    // A list of PlayItem (18) or of Video (20); nothing when the document holds no record.
    const RequestResult& result() const { return result_; }

private:
    RequestResult result_;
};

}  // namespace vexa
