/*
 * Maps paths to "file:" URIs and checks addresses against the page's path with GLib.
 */
#include "page_uri.h"

#include <glib.h>

#include <cstring>
#include <string_view>

namespace wallet {

std::string file_uri(const std::string& path) {
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  // A relative path makes GLib fail; the error is freed and an empty string returned.
  if (uri == nullptr) {
    g_clear_error(&error);
    return {};
  }
  std::string out(uri);
  g_free(uri);
  return out;
}

bool is_page_uri(const char* uri, const std::string& index_path) {
  if (uri == nullptr) return false;
  std::string_view text(uri);
  text = text.substr(0, text.find('#'));
  if (text.find('?') != std::string_view::npos) return false;
  std::string bare(text);
  gchar* host = nullptr;
  GError* error = nullptr;
  gchar* path = g_filename_from_uri(bare.c_str(), &host, &error);
  // GLib percent-decodes the path; a host other than "localhost" or a non-file URI fails.
  bool same = path != nullptr && (host == nullptr || std::strcmp(host, "localhost") == 0) &&
              index_path == path;
  g_free(path);
  g_free(host);
  g_clear_error(&error);
  return same;
}

bool is_inert_frame_uri(const char* uri) {
  return uri != nullptr &&
         (std::strcmp(uri, "about:blank") == 0 || std::strcmp(uri, "about:srcdoc") == 0);
}

}  // namespace wallet
