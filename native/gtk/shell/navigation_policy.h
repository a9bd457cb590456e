// Where the window's webview may go. The window only ever shows the embedded interface; frames
// inside it may show the https pages its policy's frame-src names. WebKitGTK does not tell the
// navigation policy which frame a navigation is for, so an https page of frame-src passes here
// for the main frame too, and the committed-address check (is_own_page) turns it back.
#pragma once

#include <string_view>

namespace talvoy::gtk {

enum class Navigation {
    load,     // let the webview load it
    outside,  // not here: hand it to the user's browser or mail program (the opener's scope)
    refuse,   // load nothing, open nothing
};

// `new_window`: a link or script asked for another window; `link_clicked`: the user clicked a link.
Navigation decide_navigation(std::string_view uri, bool new_window, bool link_clicked);

// An address of the embedded interface ("talvoy-app://localhost/...").
bool is_own_page(std::string_view uri);

}  // namespace talvoy::gtk
