/*
 * Builds the multipart form body for POST calls from the call's parameters, together with the
 * matching Content-Type value. Parts are collected first, as headers plus pointers into the
 * parameter map, then joined with the fixed boundary.
 */
#include "social/plumo_multipart.h"

#include <vector>

namespace vexa {

namespace {

struct Part {
    std::string head;
    // Points into the caller's params, which must outlive the assembly below.
    const std::string* content;
};

}  // namespace

std::string plumoMultipartBody(const PlumoParams& params) {
    const std::string boundary = kPlumoBoundary;
    std::vector<Part> parts;
    // Text parts come first, in the map's name order; a second pass below adds file parts, also in
    // name order.
    for (const auto& [name, value] : params) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            parts.push_back(
                {"Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n", text});
        }
    }
    for (const auto& [name, value] : params) {
        const std::string disposition =
            "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"file\"\r\n";
        const std::string transfer = "Content-Transfer-Encoding: binary\r\n\r\n";
        if (const auto* image = std::get_if<PlumoImage>(&value)) {
            parts.push_back({disposition + "Content-Type: image/png\r\n" + transfer, &image->png});
        } else if (const auto* data = std::get_if<PlumoData>(&value)) {
            parts.push_back(
                {disposition + "Content-Type: content/unknown\r\n" + transfer, &data->bytes});
        }
    }

    std::string body = "--" + boundary + "\r\n";
    if (parts.empty()) {
        // With no parts the body is only the closing boundary, "--B--\r\n" for a boundary B.
        return "--" + boundary + "--\r\n";
    }
    // For one text "a" = "b" this gives "--B\r\n", the disposition head, "b", then
    // "\r\n--B--\r\n"; between parts the boundary line ends in "\r\n" instead.
    for (size_t i = 0; i < parts.size(); ++i) {
        body += parts[i].head;
        body += *parts[i].content;
        body += "\r\n--" + boundary;
        body += i + 1 < parts.size() ? "\r\n" : "--\r\n";
    }
    return body;
}

std::string plumoMultipartContentType() {
    return std::string("multipart/form-data; boundary=") + kPlumoBoundary;
}

}  // namespace vexa
