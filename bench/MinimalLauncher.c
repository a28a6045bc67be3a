/* The smallest WebKitGTK program that shows a page full screen, as the
 * yardstick for the till's start-up time and memory: a GTK window holding
 * one WebView with WebKit's default settings (hardware acceleration policy
 * included), loading the page given as its argument. The page reports that
 * its first script ran by posting a message to the "bench" handler; the
 * launcher prints "first-script <what the page posted>" on standard output.
 *
 *   kovra_bench_minimal_launcher URL
 */
#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

static void on_first_script(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                            gpointer unused) {
    (void)manager;
    (void)unused;
    g_autofree char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    printf("first-script %s\n", text);
    fflush(stdout);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: kovra_bench_minimal_launcher URL\n");
        return 2;
    }
    gtk_init(&argc, &argv);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_first_script), NULL);
    webkit_user_content_manager_register_script_message_handler(content, "bench");

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
    g_object_unref(content);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_window_fullscreen(GTK_WINDOW(window));
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_main();
    return 0;
}
