/* The anchor of the start-up and memory benchmark: a bare WebKitGTK window of the same size as
 * Talvoy's, built from the same libraries, showing one small page. Nothing else: no scheme, no
 * script, no decorations of our own. */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static const char page[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Bare webview</title></head>"
    "<body style=\"margin:0;height:100vh;background:#4c1d95\"></body></html>";

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Bare webview");
    gtk_window_set_default_size(GTK_WINDOW(window), 1480, 960);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page, NULL);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
