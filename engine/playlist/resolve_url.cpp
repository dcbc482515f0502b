#include "engine/playlist/resolve_url.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

bool IsSchemeCharacter(char c, bool first) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return letter || (!first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
}

// "scheme:" at the start of an address, as RFC 3986 spells a scheme.
bool HasScheme(std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == 0 || colon == std::string_view::npos) {
        return false;
    }
    for (size_t i = 0; i < colon; ++i) {
        if (!IsSchemeCharacter(text[i], i == 0)) {
            return false;
        }
    }
    return true;
}

// The path with its "." and ".." segments applied (RFC 3986, 5.2.4): ".." never climbs above
// the root, so no reference can reach into the host part. `path` starts with "/".
std::string RemoveDotSegments(std::string_view path) {
    std::vector<std::string_view> kept;
    bool ends_in_directory = false;
    for (size_t at = 1;;) {
        const size_t end = path.find('/', at);
        const std::string_view segment =
            path.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        const bool last = end == std::string_view::npos;
        if (segment == "." || segment == "..") {
            if (segment == ".." && !kept.empty()) {
                kept.pop_back();
            }
            ends_in_directory = last;
        } else {
            kept.push_back(segment);
        }
        if (last) {
            break;
        }
        at = end + 1;
    }
    std::string out;
    for (const std::string_view segment : kept) {
        out += '/';
        out += segment;
    }
    if (ends_in_directory || out.empty()) {
        out += '/';
    }
    return out;
}

// A reference against an address with a scheme and a host, by RFC 3986 (5.2.2).
void ResolveAgainstUrl(std::string& holder, std::string_view base, std::string_view ref) {
    const size_t scheme_end = base.find("://");
    const size_t path_start = std::min(base.find_first_of("/?#", scheme_end + 3), base.size());
    const std::string_view origin = base.substr(0, path_start);  // "scheme://authority"
    std::string_view base_rest = base.substr(path_start);
    base_rest = base_rest.substr(0, base_rest.find('#'));
    const size_t query_at = base_rest.find('?');
    const std::string_view base_path = base_rest.substr(0, query_at);
    const std::string_view base_query =
        query_at == std::string_view::npos ? std::string_view() : base_rest.substr(query_at);

    if (ref.starts_with("//")) {
        holder.assign(base.substr(0, scheme_end + 1));
        holder.append(ref);
        return;
    }
    const size_t ref_query_at = std::min(ref.find_first_of("?#"), ref.size());
    const std::string_view ref_path = ref.substr(0, ref_query_at);
    const std::string_view ref_tail = ref.substr(ref_query_at);
    holder.assign(origin);
    if (ref_path.empty()) {
        holder.append(base_path.empty() ? "/" : base_path);
        holder.append(ref_tail.empty() || ref_tail.starts_with('#') ? base_query : "");
    } else if (ref_path.starts_with('/')) {
        holder.append(RemoveDotSegments(ref_path));
    } else {
        const size_t slash = base_path.rfind('/');
        std::string merged(slash == std::string_view::npos ? "/" : base_path.substr(0, slash + 1));
        merged.append(ref_path);
        holder.append(RemoveDotSegments(merged));
    }
    holder.append(ref_tail);
}

}  // namespace

const char* ResolveUrl(std::string& holder, const char* base, const char* reference) {
    if (reference == nullptr) {
        holder.clear();
        return nullptr;
    }
    std::string_view ref(reference);
    if (base == nullptr) {
        holder.assign(ref);
        return holder.c_str();
    }
    const std::string_view base_view(base);
    if (HasScheme(ref)) {
        holder.assign(ref);
        return holder.c_str();
    }
    const size_t scheme_end = base_view.find("://");
    if (scheme_end != std::string_view::npos && HasScheme(base_view)) {
        ResolveAgainstUrl(holder, base_view, ref);
        return holder.c_str();
    }
    // A file path: the reference is taken as the file system would, relative to its folder.
    if (ref.starts_with('/')) {
        holder.assign(ref);
        return holder.c_str();
    }
    const size_t last_slash = base_view.rfind('/');
    holder.assign(last_slash == std::string_view::npos ? std::string_view()
                                                       : base_view.substr(0, last_slash + 1));
    // Each "../" pops one directory; a ".." that is already in the base stays, as does
    // any "../" once nothing is left to pop.
    while (ref.starts_with("../") && !holder.empty()) {
        holder.pop_back();  // the "/" that ends the directory to pop
        const size_t previous = holder.rfind('/');
        const std::string_view directory =
            std::string_view(holder).substr(previous == std::string::npos ? 0 : previous + 1);
        if (directory == "..") {
            holder.push_back('/');
            break;
        }
        holder.resize(previous == std::string::npos ? 0 : previous + 1);
        ref.remove_prefix(3);
    }
    holder.append(ref);
    return holder.c_str();
}
