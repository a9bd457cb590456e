/*
 * Shows GTK file pickers and message dialogs without blocking, and reports the outcome through a
 * callback. Each call builds a dialog, moves the callback into a small heap object, connects that
 * object to the "response" signal and returns once the dialog is shown. The response handler later
 * takes back the heap object, disposes of the dialog and calls the callback. The parent window is
 * asked for anew at each call.
 */
#include "gtk/dialogs/gtk_dialogs.h"

#include <gtk/gtk.h>

#include <memory>

namespace talvoy::gtk::dialogs {

using plugins::Dialogs;
using plugins::make_dialogs;
using plugins::MessageRequest;
using plugins::Picked;
using plugins::PickRequest;

namespace {

// Carries the callback through the signal's untyped data pointer; on_pick_response deletes it.
struct PickCall {
    std::function<void(Picked)> done;
};

struct MessageCall {
    std::function<void(bool)> done;
};

// Must run once per dialog, since it frees both the call object and the dialog. A response other
// than accept reports an empty Picked.
void on_pick_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<PickCall> call(static_cast<PickCall*>(data));
    Picked picked;
    if (response == GTK_RESPONSE_ACCEPT) {
        std::vector<std::filesystem::path> paths;
        // The caller owns the list and each string in it, so the strings are copied into paths and
        // freed one by one before the list itself goes.
        GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
        for (GSList* f = files; f != nullptr; f = f->next) {
            paths.emplace_back(static_cast<const char*>(f->data));
            g_free(f->data);
        }
        g_slist_free(files);
        // A choice that is not a local path (a remote location) counts as no choice.
        if (!paths.empty()) picked = std::move(paths);
    }
    // Gives up the reference that gtk_file_chooser_native_new returned. This comes before the
    // callback, so the picker is already released if the callback opens another dialog.
    g_object_unref(dialog);
    call->done(std::move(picked));
}

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<MessageCall> call(static_cast<MessageCall*>(data));
    gtk_widget_destroy(GTK_WIDGET(dialog));
    // Everything but the OK button counts as no: the cancel button, Escape and closing the window.
    call->done(response == GTK_RESPONSE_OK);
}

GtkMessageType message_type(MessageRequest::Kind kind) {
    switch (kind) {
        case MessageRequest::Kind::Warning: return GTK_MESSAGE_WARNING;
        case MessageRequest::Kind::Error: return GTK_MESSAGE_ERROR;
        case MessageRequest::Kind::Info: break;
    }
    // Info leaves the switch to arrive here, as would a value outside the enumeration.
    return GTK_MESSAGE_INFO;
}

}  // namespace

void GtkDialogs::pick(const PickRequest& request, std::function<void(Picked)> done) {
    const char* fallback = request.folder ? "Choose a folder" : "Choose a file";
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        request.title.empty() ? fallback : request.title.c_str(), parent_ ? parent_() : nullptr,
        request.folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // Limits the picker to local files, which the handler needs because it reads file names rather
    // than URIs.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_select_multiple(chooser, request.multiple);
    if (request.start_folder) gtk_file_chooser_set_current_folder(chooser, request.start_folder->c_str());
    for (const auto& entry : request.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, entry.name.c_str());
        // Extensions come without a dot: "png" becomes the pattern "*.png".
        for (const auto& extension : entry.extensions) gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
        gtk_file_chooser_add_filter(chooser, filter);  // takes the filter
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    // From here the signal handler owns the PickCall. It is connected before the dialog is shown,
    // so no response can be missed.
    g_signal_connect(dialog, "response", G_CALLBACK(on_pick_response), new PickCall{std::move(done)});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void GtkDialogs::message(const MessageRequest& request, std::function<void(bool)> done) {
    const bool titled = !request.title.empty();
    // The text goes through "%s" so that a percent sign in it is not read as a format. Without a
    // title, the message itself becomes the main text; with one, it moves to the secondary text.
    GtkWidget* dialog =
        gtk_message_dialog_new(parent_ ? parent_() : nullptr, GTK_DIALOG_MODAL, message_type(request.kind),
                               GTK_BUTTONS_NONE, "%s", titled ? request.title.c_str() : request.message.c_str());
    if (titled) gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", request.message.c_str());
    // Without a cancel label the dialog has the OK button alone.
    if (request.cancel_label) gtk_dialog_add_button(GTK_DIALOG(dialog), request.cancel_label->c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), request.ok_label.c_str(), GTK_RESPONSE_OK);
    // Enter then activates OK.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
    g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), new MessageCall{std::move(done)});
    gtk_widget_show_all(dialog);
}

GtkWindow* active_window() {
    GApplication* app = g_application_get_default();
    // The default application may be absent or a plain GApplication without windows; both give
    // nullptr, and the dialog opens without a parent.
    return app != nullptr && GTK_IS_APPLICATION(app) ? gtk_application_get_active_window(GTK_APPLICATION(app)) : nullptr;
}

Result<std::unique_ptr<Dialogs>> process_dialogs() {
    // Passes the function active_window, not its result, so each dialog looks up the window when
    // it opens.
    return make_dialogs([] { return std::make_unique<GtkDialogs>(active_window); });
}

}  // namespace talvoy::gtk::dialogs
