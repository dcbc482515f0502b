/*
 * Sends one endpoint request over HTTP and turns each way it can go wrong into a QueryFailure
 * worded for a terminal. The checks run in a fixed order: a missing address, an exchange that
 * never completes, a status outside 200 to 299, an answer whose shape does not fit the request's
 * data type, and finally a parsed result that came back empty for a kind that must carry
 * something. Only answers that pass the shape check reach parseAnswer, so its empty results are
 * not mistaken for a reachable service.
 */
#include "tools/vexa-cli/portal_query.h"

#include <nlohmann/json.hpp>

#include "data/http_exchange.h"

namespace vexa::cli {
namespace {

// The time-out, in seconds, given to every exchange AskPortal starts.
constexpr int kTimeoutSeconds = 30;

// The request queue hands any answer to the readers, which turn garbage into an empty list;
// a terminal user needs to hear that the answer was garbage instead.
bool LooksLikeItsKind(const std::string& answer, const EndpointRequest& request) {
    // Text, play list and manual recommend list answers get no shape check here; whatever arrived
    // goes on to the parser.
    switch (request.dataType) {
        case data_type::kText:
        case data_type::kPlayList:
        case data_type::kManualRecommendList:
            return true;
        // A top list passes when the whole answer is JSON or when the span from the first '{' to
        // the last '}' is, so an object wrapped in other text, such as "cb({...});", still passes.
        case data_type::kTopList: {
            const size_t open = answer.find('{');
            const size_t close = answer.rfind('}');
            return nlohmann::json::accept(answer) ||
                   (open != std::string::npos && close != std::string::npos && open < close &&
                    nlohmann::json::accept(answer.substr(open, close - open + 1)));
        }
        // Every other kind must parse as JSON in full.
        default:
            return nlohmann::json::accept(answer);
    }
}

// Kinds for which an empty parse means the service lacked the item; for other kinds an empty
// result goes back to the caller as it is.
bool NoneMeansNotFound(int data_type) {
    return data_type == data_type::kSimpleVideoInfo || data_type == data_type::kVideoInfo ||
           data_type == data_type::kLiveM3u8 || data_type == data_type::kPlayList ||
           data_type == data_type::kManualRecommendList || data_type == data_type::kJson;
}

}  // namespace

RequestResult AskPortal(const EndpointRequest& request, const AddressTemplates& urls) {
    if (request.url.empty()) {
        throw QueryFailure("there is no service address for this request");
    }
    HttpExchange exchange;
    exchange.url = request.url;
    exchange.timeoutSeconds = kTimeoutSeconds;
    const HttpOutcome outcome = performExchange(exchange);
    if (!outcome.transportOk) {
        throw QueryFailure("cannot reach " + request.url + ": " + outcome.error);
    }
    if (outcome.status < 200 || outcome.status > 299) {
        throw QueryFailure(request.url + " answered with HTTP status " +
                           std::to_string(outcome.status));
    }
    if (!LooksLikeItsKind(outcome.answer, request)) {
        throw QueryFailure(request.url + " answered something that is not its service's format");
    }
    RequestResult result = parseAnswer(outcome.answer, request.dataType, request.channelType, urls);
    // A monostate result here is the parser finding nothing usable in an answer that was well
    // formed.
    if (std::holds_alternative<std::monostate>(result) && NoneMeansNotFound(request.dataType)) {
        throw QueryFailure(request.url + " answered without what was asked for");
    }
    return result;
}

}  // namespace vexa::cli
