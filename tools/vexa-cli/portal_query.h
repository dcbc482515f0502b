// One request of the data layer's endpoints, sent and read the way the client reads it, with
// the failures a person at a terminal needs to hear about: an unreachable service, an error
// status, an answer that is not what the service should send.
#pragma once

#include <stdexcept>

#include "data/answer_parsing.h"
#include "data/endpoints.h"

namespace vexa::cli {

class QueryFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws QueryFailure naming the address and what went wrong.
RequestResult AskPortal(const EndpointRequest& request, const AddressTemplates& urls);

}  // namespace vexa::cli
