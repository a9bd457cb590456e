#include "gtk/shell/navigation_policy.h"

#include <string>

#include "assets/content_security_policy.h"
#include "gtk/shell/gtk_shell.h"

namespace talvoy::gtk {

bool is_own_page(std::string_view uri) {
    return uri == asset_origin || (uri.starts_with(asset_origin) && uri.substr(asset_origin.size()).starts_with("/"));
}

Navigation decide_navigation(std::string_view uri, bool new_window, bool link_clicked) {
    const bool own = is_own_page(uri);
    // Links that ask for a new window, and clicked links that leave the interface, open in the
    // user's browser or mail program.
    if (new_window || (link_clicked && !own)) return Navigation::outside;
    // Nothing else leaves the interface: no data:, blob: or about: document, no other scheme
    // (a dropped file's "file:" address), no https page outside what frames may show. The
    // request is never sent.
    return own || assets::frame_source_allows(uri) ? Navigation::load : Navigation::refuse;
}

}  // namespace talvoy::gtk
