// The low-level SHA256_* interface is deprecated in OpenSSL 3 but is the
// cheapest portable way to hash 64 bytes: the whole state lives on the stack.
#define OPENSSL_SUPPRESS_DEPRECATED 1

#include "hex_digest_step.h"

#include <openssl/sha.h>

#include <cstdint>

#include "../json/hex_pairs.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#define CHAIN_HAVE_SHA_NI_PATH 1
#endif

namespace chain::records {
namespace {

#if CHAIN_HAVE_SHA_NI_PATH

alignas(16) constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// The padding block of a 64-byte message: 0x80, zeros, and the length in
// bits (512) as a big-endian 64-bit number.
alignas(16) constexpr unsigned char kPaddingBlock[64] = {
    0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0, 0,
    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0, 0,
    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x00,
};

#define SHA_NI_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// One compression of the 64-byte `block` into the state, held as the
// instructions want it: state0 = (A, B, E, F), state1 = (C, D, G, H).
SHA_NI_TARGET inline void compress(__m128i& state0, __m128i& state1, const unsigned char* block) {
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  const __m128i abef = state0;
  const __m128i cdgh = state1;
  __m128i w[4];
#pragma GCC unroll 16
  for (int g = 0; g < 16; ++g) {
    if (g < 4) {
      w[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * g)),
                              byte_swap);
    } else {
      // Words 4g..4g+3 from the sixteen before them.
      __m128i x = _mm_sha256msg1_epu32(w[g % 4], w[(g + 1) % 4]);
      x = _mm_add_epi32(x, _mm_alignr_epi8(w[(g + 3) % 4], w[(g + 2) % 4], 4));
      w[g % 4] = _mm_sha256msg2_epu32(x, w[(g + 3) % 4]);
    }
    const __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kRoundConstants + 4 * g));
    const __m128i msg = _mm_add_epi32(w[g % 4], k);
    state1 = _mm_sha256rnds2_epu32(state1, state0, msg);
    state0 = _mm_sha256rnds2_epu32(state0, state1, _mm_shuffle_epi32(msg, 0x0e));
  }
  state0 = _mm_add_epi32(state0, abef);
  state1 = _mm_add_epi32(state1, cdgh);
}

// Writes 16 digest bytes as 32 lower-case hex characters.
SHA_NI_TARGET inline void write_hex16(__m128i bytes, char* out) {
  const __m128i digits =
      _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f');
  const __m128i low_nibble = _mm_set1_epi8(0x0f);
  const __m128i hi = _mm_shuffle_epi8(digits, _mm_and_si128(_mm_srli_epi16(bytes, 4), low_nibble));
  const __m128i lo = _mm_shuffle_epi8(digits, _mm_and_si128(bytes, low_nibble));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(hi, lo));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi8(hi, lo));
}

#endif  // CHAIN_HAVE_SHA_NI_PATH

bool detect_sha_extensions() {
#if CHAIN_HAVE_SHA_NI_PATH
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  const bool ssse3 = (ecx & (1u << 9)) != 0;
  const bool sse41 = (ecx & (1u << 19)) != 0;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  const bool sha = (ebx & (1u << 29)) != 0;
  return ssse3 && sse41 && sha;
#else
  return false;
#endif
}

}  // namespace

bool sha_extensions_available() {
  static const bool available = detect_sha_extensions();
  return available;
}

void hex_digest_step_portable(char text[64]) {
  SHA256_CTX ctx;
  SHA256_Init(&ctx);
  SHA256_Update(&ctx, text, 64);
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256_Final(digest, &ctx);
  json_internal::write_hex_pairs(digest, SHA256_DIGEST_LENGTH, text);
}

#if CHAIN_HAVE_SHA_NI_PATH

SHA_NI_TARGET void hex_digest_step_sha_ni(char text[64]) {
  // The initial state (H0..H7 of FIPS 180-4) in the (A, B, E, F) and
  // (C, D, G, H) arrangement.
  __m128i state0 = _mm_set_epi32(0x6a09e667, 0xbb67ae85, 0x510e527f, 0x9b05688c);
  __m128i state1 = _mm_set_epi32(0x3c6ef372, 0xa54ff53a, 0x1f83d9ab, 0x5be0cd19);
  compress(state0, state1, reinterpret_cast<const unsigned char*>(text));
  compress(state0, state1, kPaddingBlock);
  // Back to (A, B, C, D) and (E, F, G, H), then each word big-endian.
  const __m128i feba = _mm_shuffle_epi32(state0, 0x1b);
  const __m128i dchg = _mm_shuffle_epi32(state1, 0xb1);
  const __m128i dcba = _mm_blend_epi16(feba, dchg, 0xf0);
  const __m128i hgfe = _mm_alignr_epi8(dchg, feba, 8);
  const __m128i word_bytes_reversed =
      _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
  write_hex16(_mm_shuffle_epi8(dcba, word_bytes_reversed), text);
  write_hex16(_mm_shuffle_epi8(hgfe, word_bytes_reversed), text + 32);
}

#else

void hex_digest_step_sha_ni(char text[64]) { hex_digest_step_portable(text); }

#endif

void hex_digest_step(char text[64]) {
  if (sha_extensions_available()) {
    hex_digest_step_sha_ni(text);
  } else {
    hex_digest_step_portable(text);
  }
}

}  // namespace chain::records
