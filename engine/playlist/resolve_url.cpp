#include "engine/playlist/resolve_url.h"

#include <cstring>
#include <string_view>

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
    const size_t scheme_end = base_view.find("://");
    if (scheme_end != std::string_view::npos && ref.starts_with('/')) {
        const size_t path_start = base_view.find('/', scheme_end + 3);
        holder.assign(base_view.substr(0, path_start));
        holder.append(ref);
        return holder.c_str();
    }
    if (ref.find("://") != std::string_view::npos || ref.starts_with('/')) {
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
