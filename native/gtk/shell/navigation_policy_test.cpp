#include "gtk/shell/navigation_policy.h"

#include <gtest/gtest.h>

#include <string>

namespace talvoy::gtk {
namespace {

TEST(NavigationPolicy, OnlyTheInterfaceAndFramedPagesLoad) {
    struct Case {
        const char* uri;
        bool new_window;
        bool link_clicked;
        Navigation expected;
    };
    for (const auto& c : std::vector<Case>{
             {"talvoy-app://localhost/index.html", false, false, Navigation::load},
             {"talvoy-app://localhost", false, true, Navigation::load},
             {"talvoy-app://localhost.evil/", false, false, Navigation::refuse},
             {"talvoy-app://localhost@evil/", false, false, Navigation::refuse},
             // The framed pages the policy allows; the committed-address check guards the window.
             {"https://preview.talvoy.app/site", false, false, Navigation::load},
             // Scripts, forms and framed pages sending the window elsewhere: nothing is requested.
             {"https://collector.example/?k=v", false, false, Navigation::refuse},
             {"data:text/html,<script>1</script>", false, false, Navigation::refuse},
             {"blob:talvoy-app://localhost/5c0f", false, false, Navigation::refuse},
             {"about:blank", false, false, Navigation::refuse},
             {"about:srcdoc", false, false, Navigation::refuse},
             {"file:///home/user/dropped.png", false, false, Navigation::refuse},
             {"javascript:alert(1)", false, false, Navigation::refuse},
             // Links the user follows out, and new windows, go to the browser.
             {"https://docs.example/help", false, true, Navigation::outside},
             {"mailto:support@example.com", false, true, Navigation::outside},
             {"https://docs.example/help", true, false, Navigation::outside},
             {"talvoy-app://localhost/index.html", true, false, Navigation::outside},
         }) {
        EXPECT_EQ(decide_navigation(c.uri, c.new_window, c.link_clicked), c.expected) << c.uri;
    }
}

}  // namespace
}  // namespace talvoy::gtk
