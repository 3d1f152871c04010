/*
 * Loads and saves a wallet's private key as hex text. load_key_file reads at most kMaxKeyFileSize
 * bytes, trims surrounding ASCII white space and parses the rest with Wallet::from_private_hex.
 * create_key_file writes private_hex through create_file_durably with mode 0600, so an existing
 * file is never overwritten. In both, the string holding the key text is wiped however the
 * function ends, including by a throw.
 */
#include "chain/key_file.h"

#include <openssl/crypto.h>

#include <stdexcept>
#include <string_view>

namespace chain {
namespace {

// Wipes a string's bytes when it goes out of scope, however the scope ends.
class WipeOnExit {
 public:
  explicit WipeOnExit(std::string& s) : s_(s) {}
  ~WipeOnExit() {
    if (!s_.empty()) OPENSSL_cleanse(s_.data(), s_.size());
  }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  std::string& s_;
};

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

Wallet load_key_file(const std::string& path, FileSystem& fs) {
  std::string text;
  WipeOnExit wipe_text(text);
  std::string error;
  if (!read_file_at_most(path, kMaxKeyFileSize, text, error, fs)) {
    throw std::runtime_error("cannot read key file " + error);
  }
  return Wallet::from_private_hex(trim(text));
}

CreateOutcome create_key_file(const std::string& path, const Wallet& wallet, FileSystem& fs) {
  std::string hex = wallet.private_hex();
  WipeOnExit wipe_hex(hex);
  return create_file_durably(path, hex, 0600, fs);
}

}  // namespace chain
