/*
 * Opens real message dialogs on a virtual display, answers them from code and checks the labels,
 * the reported answer and the clean-up. Since message returns as soon as the dialog is shown, the
 * test finds the dialog among GTK's top-level windows and sends the response itself. Without the
 * environment variable for that display, the test is skipped.
 */
#include "gtk/dialogs/gtk_dialogs.h"

#include <cstdlib>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

// GTK and its font stack keep caches for the life of the process; sanitizer builds should not
// count them as leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
    // One suppression per line, matched against the names in a leak's stack.
    return "leak:libfontconfig.so\nleak:libgtk-3.so\nleak:libgdk-3.so\nleak:libpango\nleak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\nleak:libcairo.so\nleak:libgio-2.0.so\n";
}

namespace talvoy::gtk::dialogs {
namespace {

// The open message dialog, or nullptr.
GtkDialog* open_message_dialog() {
    // The caller owns only the list, not the windows in it, so g_list_free is enough.
    GList* windows = gtk_window_list_toplevels();
    GtkDialog* found = nullptr;
    for (GList* w = windows; w != nullptr; w = w->next)
        if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data))) found = GTK_DIALOG(w->data);
    g_list_free(windows);
    return found;
}

std::string button_label(GtkDialog* dialog, gint response) {
    GtkWidget* button = gtk_dialog_get_widget_for_response(dialog, response);
    return button != nullptr ? gtk_button_get_label(GTK_BUTTON(button)) : "<none>";
}

TEST(GtkDialogs, MessageWithTwoButtonsOfTheCallersWording) {
    // Real dialogs open only on the virtual display that gtk_dialogs_on_xvfb starts.
    if (std::getenv("TALVOY_ON_XVFB") == nullptr) GTEST_SKIP() << "runs on its own virtual display only";
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "the virtual display did not open";
    GtkDialogs dialogs([] { return static_cast<GtkWindow*>(nullptr); });
    // GTK_RESPONSE_DELETE_EVENT is what GTK sends when the user closes the window; it must count
    // as a refusal.
    for (const auto& [response, expected] : {std::pair{GTK_RESPONSE_OK, true}, std::pair{GTK_RESPONSE_CANCEL, false},
                                             std::pair{GTK_RESPONSE_DELETE_EVENT, false}}) {
        // Stays empty until the callback runs, so a callback that never came is told apart from
        // the answer false.
        std::optional<bool> answer;
        dialogs.message({"Unsaved changes", "Quit anyway?", plugins::MessageRequest::Kind::Warning, "Quit", "Stay"},
                        [&](bool ok) { answer = ok; });
        GtkDialog* dialog = open_message_dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Unsaved changes");
        EXPECT_EQ(button_label(dialog, GTK_RESPONSE_OK), "Quit");
        EXPECT_EQ(button_label(dialog, GTK_RESPONSE_CANCEL), "Stay");
        // Emits the signal that a click would, which runs the handler; the loop after it drains
        // the events still pending.
        gtk_dialog_response(dialog, response);
        while (gtk_events_pending()) gtk_main_iteration();
        EXPECT_EQ(answer, expected);
        // The handler must have destroyed the dialog, or the next round could find the old one.
        EXPECT_EQ(open_message_dialog(), nullptr);
    }
}

}  // namespace
}  // namespace talvoy::gtk::dialogs
