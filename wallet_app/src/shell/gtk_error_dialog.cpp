// Start-up failures on Linux: standard error, then a GTK error dialog when a
// display can be opened.

#include <gtk/gtk.h>

#include <cstdio>
#include <string>

#include "text_utf8.h"
#include "window_shell.h"

namespace wallet {

void show_startup_error(const std::string& message) {
  std::string text = valid_utf8(message);
  text = text.substr(0, text.find('\0'));
  std::fprintf(stderr, "Vorinth Wallet: %s\n", text.c_str());
  std::fflush(stderr);
  if (!gtk_init_check(nullptr, nullptr)) return;
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s",
                             "Vorinth Wallet cannot start");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Vorinth Wallet");
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace wallet
