/*
 * Picks the scheme addresses out of a command line and shapes them for the page. The start's list
 * is stored under a mutex, while a later launch's list goes straight into a payload and is not
 * kept.
 */
#include "plugins/deep_link.h"

#include <algorithm>

namespace talvoy::plugins {
namespace {

bool has_scheme(std::string_view arg, std::string_view scheme) {
    // At least one character must follow the colon: with "talvoy" the argument needs 8, so
    // "talvoy:" fails and "talvoy:y" passes. This also keeps the index and the comparison below in
    // range.
    if (scheme.empty() || arg.size() <= scheme.size() + 1 || arg[scheme.size()] != ':') return false;
    return std::equal(scheme.begin(), scheme.end(), arg.begin(), [](char a, char b) {
        const auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return low(a) == low(b);
    });
}

}  // namespace

std::vector<std::string> deep_link_urls(const std::vector<std::string>& args, const std::vector<std::string>& schemes) {
    std::vector<std::string> urls;
    for (std::size_t i = 1; i < args.size(); ++i)
        if (std::any_of(schemes.begin(), schemes.end(), [&](const std::string& s) { return has_scheme(args[i], s); }))
            urls.push_back(args[i]);
    return urls;
}

void DeepLinks::started_with(std::vector<std::string> urls) {
    std::lock_guard lock(mutex_);
    current_ = std::move(urls);
}

json::Json DeepLinks::arrived(std::vector<std::string> urls) {
    if (urls.empty()) return nullptr;
    return json::Json(std::move(urls));
}

json::Json DeepLinks::current() const {
    std::lock_guard lock(mutex_);
    return current_.empty() ? json::Json(nullptr) : json::Json(current_);
}

}  // namespace talvoy::plugins
