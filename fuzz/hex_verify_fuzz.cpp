// Fuzzes the hex reader, signature checks and private-key import.
//
// Input: address NUL message NUL signature (missing pieces are empty).
//  - read_hex agrees with a plain reference reader of the read hex form on
//    the address, the signature and the whole input; read_hex_exact accepts
//    exactly the byte count read_hex gives, with the same bytes.
//  - Wallet::verify never fails; it answers true only when the address
//    reads as 32 bytes and the signature as 64, and it answers the same for
//    the lower-case, separator-free form of both texts.
//  - A fixed key's signature of the message verifies under its address,
//    also written in upper case with spaces between the byte pairs.
//  - Wallet::from_private_hex of the address piece throws nothing but
//    KeyFormatError, and succeeds exactly when the piece reads as 32 bytes,
//    giving the key those bytes make.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chain/errors.h"
#include "chain/hex.h"
#include "chain/wallet.h"
#include "fuzz_support.h"

namespace {

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The read hex form, written as plainly as possible.
std::optional<std::vector<uint8_t>> reference_read(std::string_view text) {
  std::vector<uint8_t> bytes;
  size_t i = 0;
  while (i < text.size()) {
    if (is_space(text[i])) {
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) return std::nullopt;
    int hi = digit_value(text[i]);
    int lo = digit_value(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    i += 2;
  }
  return bytes;
}

std::string lower_hex(const std::vector<uint8_t>& bytes) {
  return chain::to_hex(bytes.data(), bytes.size());
}

void check_reader(std::string_view text) {
  std::optional<std::vector<uint8_t>> got = chain::read_hex(text);
  std::optional<std::vector<uint8_t>> want = reference_read(text);
  FUZZ_CHECK(got == want);

  std::vector<uint8_t> buf(text.size() / 2 + 2);
  if (want) {
    const size_t n = want->size();
    FUZZ_CHECK(chain::read_hex_exact(text, buf.data(), n));
    FUZZ_CHECK(std::equal(want->begin(), want->end(), buf.begin()));
    FUZZ_CHECK(!chain::read_hex_exact(text, buf.data(), n + 1));
    if (n > 0) FUZZ_CHECK(!chain::read_hex_exact(text, buf.data(), n - 1));
    FUZZ_CHECK(chain::read_hex(lower_hex(*want)) == want);
  } else {
    FUZZ_CHECK(!chain::read_hex_exact(text, buf.data(), 32));
  }
}

// Upper case with a space after every byte pair: reads as the same bytes.
std::string spaced_upper(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i < hex.size(); ++i) {
    char c = hex[i];
    out += (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
    if (i % 2 == 1) out += ' ';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const chain::Wallet signer = fuzz::fixed_key(7);
  static const std::string signer_address = signer.address();

  const std::string_view whole = fuzz::as_text(data, size);
  std::vector<std::string_view> parts = fuzz::split(whole, 3);
  const std::string_view address = parts[0];
  const std::string_view msg = parts[1];
  const std::string_view sig = parts[2];

  check_reader(whole);
  check_reader(address);
  check_reader(sig);

  const bool verified = chain::Wallet::verify(address, msg, sig);
  std::optional<std::vector<uint8_t>> a = reference_read(address);
  std::optional<std::vector<uint8_t>> s = reference_read(sig);
  if (verified) FUZZ_CHECK(a && a->size() == 32 && s && s->size() == 64);
  if (a && s) FUZZ_CHECK(chain::Wallet::verify(lower_hex(*a), msg, lower_hex(*s)) == verified);

  const std::string own = signer.sign(msg);
  FUZZ_CHECK(chain::Wallet::verify(signer_address, msg, own));
  FUZZ_CHECK(chain::Wallet::verify(spaced_upper(signer_address), msg, spaced_upper(own)));

  try {
    chain::Wallet w = chain::Wallet::from_private_hex(address);
    FUZZ_CHECK(a && a->size() == 32);
    chain::Wallet::PrivateKey sk;
    std::copy(a->begin(), a->end(), sk.begin());
    FUZZ_CHECK(w.address() == chain::Wallet(sk).address());
    FUZZ_CHECK(w.private_hex() == lower_hex(*a));
  } catch (const chain::KeyFormatError&) {
    FUZZ_CHECK(!(a && a->size() == 32));
  }
  return 0;
}
