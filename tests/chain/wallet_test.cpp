// Wallet: Ed25519 keys, addresses and signatures, and their hex forms.
#include "chain/wallet.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "chain/errors.h"
#include "chain/hex.h"

namespace chain {
namespace {

// True only when `s` has exactly `length` characters and each is 0-9 or a-f, so one upper-case
// digit or one extra character fails; 64 fits 32 bytes, 128 fits 64.
bool is_lower_hex(const std::string& s, size_t length) {
  if (s.size() != length) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Records a non-fatal failure naming the input when read_hex refuses it, then returns an empty
// string so the test goes on and fails on its own checks.
std::string bytes_of_hex(const std::string& hex) {
  auto bytes = read_hex(hex);
  EXPECT_TRUE(bytes.has_value()) << hex;
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// RFC 8032, section 7.1 (Ed25519).
struct Vector {
  const char* name;
  // Hex private key: given to from_private_hex and expected back unchanged from private_hex.
  const char* secret;
  // Expected as the wallet's address, and used as the address for verify.
  const char* public_key;
  const char* message;  // hex
  // Hex; expected exactly from sign and accepted by verify.
  const char* signature;
};

// Each long signature is split across adjacent literals, which the compiler joins into one string;
// each entry runs once as its own test.
const Vector kRfc8032Vectors[] = {
    {"Test1", "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b"
     "4"
     "6bd25bf5f0595bbe24655141438e7a100b"},
    {"Test2", "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11"
     "d"
     "8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"Test3", "c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc"
     "6"
     "594a7c15e9716ed28dc027beceea1ec40a"},
    {"TestShaAbc", "833fe62409237b9d62ec77587520911e9a759cec1d19755b7da901b96dca3d42",
     "ec172b93ad5e563bf4932c70e1245034c35467ef2efd4d64ebf819683467e2bf",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3fee"
     "bbd454d4423643ce80e2a9ac94fa54ca49f",
     "dc2a4459e7369633a52b1bf277839a00201009a3efbf3ecb69bea2186c26b58909351fc9ac90b3ecfdfbc7c66431e"
     "0"
     "303dca179c138ac17ad9bef1177331a704"},
};

// Holds no state; each parameter is one Vector.
class Rfc8032Test : public testing::TestWithParam<Vector> {};

// Signing is checked byte for byte, which works only because the same key and message always give
// the same signature.
TEST_P(Rfc8032Test, SignAndVerifyMatchTheVector) {
  const Vector& v = GetParam();
  const Wallet wallet = Wallet::from_private_hex(v.secret);
  const std::string msg = bytes_of_hex(v.message);
  EXPECT_EQ(wallet.private_hex(), v.secret);
  EXPECT_EQ(wallet.address(), v.public_key);
  EXPECT_EQ(wallet.sign(msg), v.signature);
  EXPECT_TRUE(Wallet::verify(v.public_key, msg, v.signature));
  // One appended byte must turn the answer to false, so verify depends on the message and not only
  // on key and signature.
  EXPECT_FALSE(Wallet::verify(v.public_key, msg + "x", v.signature));
}

// gtest names each instance after Vector::name, so names must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Vectors, Rfc8032Test, testing::ValuesIn(kRfc8032Vectors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WalletTest, FreshWalletsHaveHexKeysAndDiffer) {
  // Two default-constructed wallets must have different keys and addresses, so default
  // construction cannot yield a fixed key.
  const Wallet a, b;
  EXPECT_TRUE(is_lower_hex(a.address(), 64)) << a.address();
  EXPECT_TRUE(is_lower_hex(a.private_hex(), 64));
  EXPECT_NE(a.private_hex(), b.private_hex());
  EXPECT_NE(a.address(), b.address());
}

TEST(WalletTest, PrivateHexRoundTripsAndCopiesKeepTheKey) {
  const Wallet original;
  const Wallet loaded = Wallet::from_private_hex(original.private_hex());
  EXPECT_EQ(loaded.address(), original.address());

  Wallet copy(original);
  EXPECT_EQ(copy.private_hex(), original.private_hex());
  Wallet assigned;
  assigned = original;
  EXPECT_EQ(assigned.address(), original.address());
  // Assigning from a reference to the same object makes this a real self-assignment, which must
  // leave the key in place.
  const Wallet& alias = assigned;
  assigned = alias;  // self-assignment keeps the key
  EXPECT_EQ(assigned.address(), original.address());
}

TEST(WalletTest, SignatureIsDeterministicAndVerifiesForAnyBytes) {
  const Wallet wallet;
  // Empty, one byte, three bytes including NUL and high bytes (the length is given so the NUL does
  // not end the string), and 100000 bytes.
  const std::string messages[] = {"", "a", std::string("\0\xff\x80", 3), std::string(100000, 'z')};
  for (const std::string& msg : messages) {
    const std::string sig = wallet.sign(msg);
    EXPECT_TRUE(is_lower_hex(sig, 128));
    // A second signature of the same message must be identical text.
    EXPECT_EQ(wallet.sign(msg), sig);
    EXPECT_TRUE(Wallet::verify(wallet.address(), msg, sig)) << msg.size();
  }
}

TEST(WalletTest, AnyChangedByteOrDigitFailsVerification) {
  const Wallet wallet;
  const std::string msg = "{\"amount\":5.0}";
  const std::string sig = wallet.sign(msg);

  for (size_t i = 0; i < msg.size(); ++i) {
    std::string changed = msg;
    // Flipping the low bit always changes the byte, e.g. '{' (0x7b) becomes 'z' (0x7a), so each
    // position is tested alone.
    changed[i] ^= 0x01;
    EXPECT_FALSE(Wallet::verify(wallet.address(), changed, sig)) << "message byte " << i;
  }
  for (size_t i = 0; i < sig.size(); ++i) {
    std::string changed = sig;
    // '0' becomes '1' and any other digit becomes '0', so the character always changes: 'a'
    // becomes '0'.
    changed[i] = changed[i] == '0' ? '1' : '0';
    EXPECT_FALSE(Wallet::verify(wallet.address(), msg, changed)) << "signature digit " << i;
  }
  // A fresh wallet's address differs from `wallet`'s, so a valid signature under the wrong key
  // must fail.
  EXPECT_FALSE(Wallet::verify(Wallet().address(), msg, sig));  // another key
}

// Variants of a valid address and signature: each must answer `expected`,
// and none may throw.
struct VerifyCase {
  const char* name;
  // Turns the valid address into the variant under test; `signature` does the same for the
  // signature.
  std::string (*address)(const std::string&);
  std::string (*signature)(const std::string&);
  bool expected;
};

std::string same(const std::string& s) { return s; }
std::string upper(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}
std::string space_after_each_pair(const std::string& s) {
  std::string out;
  // "d75a" becomes "d7 5a ", with a trailing space after the last pair.
  for (size_t i = 0; i < s.size(); i += 2) out += s.substr(i, 2) + " ";
  return out;
}
std::string final_line_feed(const std::string& s) { return s + "\n"; }
std::string surrounded_by_white_space(const std::string& s) { return " \t\r\n" + s + "\f\v"; }
// "d75a" becomes "d 75a": a space that splits the first pair.
std::string space_inside_pair(const std::string& s) { return s.substr(0, 1) + " " + s.substr(1); }
std::string drop_one_pair(const std::string& s) { return s.substr(2); }
std::string add_one_pair(const std::string& s) { return s + "00"; }
std::string drop_one_digit(const std::string& s) { return s.substr(1); }
std::string add_one_digit(const std::string& s) { return s + "0"; }
std::string non_hex(const std::string& s) { return "g" + s.substr(1); }
// Replaces the last two digits with the two bytes of a UTF-8 "é", so the byte length is unchanged
// but two characters are not hex.
std::string non_ascii(const std::string& s) { return s.substr(0, s.size() - 2) + "\xc3\xa9"; }
std::string embedded_nul(const std::string& s) {
  // Replaces digits 2 and 3 with a single NUL, so "d75a98..." becomes "d7", NUL, "98...", one byte
  // shorter.
  return s.substr(0, 2) + std::string(1, '\0') + s.substr(4);
}
std::string empty(const std::string&) { return ""; }
std::string mint(const std::string&) { return "MINT"; }
std::string burn(const std::string&) { return "BURN"; }
std::string prefixed(const std::string& s) { return "0x" + s; }

// Upper case and white space around or between pairs are accepted; a wrong length, a non-hex byte,
// a split pair, a prefix or a word are refused.
const VerifyCase kVerifyCases[] = {
    {"Plain", same, same, true},
    {"AddressUpperCase", upper, same, true},
    {"AddressSpaceAfterEachPair", space_after_each_pair, same, true},
    {"AddressFinalLineFeed", final_line_feed, same, true},
    {"AddressSurroundedByWhiteSpace", surrounded_by_white_space, same, true},
    {"SignatureUpperCase", same, upper, true},
    {"SignatureSpaceAfterEachPair", same, space_after_each_pair, true},
    {"AddressSpaceInsidePair", space_inside_pair, same, false},
    {"Address62Digits", drop_one_pair, same, false},
    {"Address66Digits", add_one_pair, same, false},
    {"AddressOddDigits", drop_one_digit, same, false},
    {"AddressOddDigitsLonger", add_one_digit, same, false},
    {"AddressNonHex", non_hex, same, false},
    {"AddressNonAscii", non_ascii, same, false},
    {"AddressEmbeddedNul", embedded_nul, same, false},
    {"AddressPrefixed", prefixed, same, false},
    {"AddressEmpty", empty, same, false},
    {"AddressMint", mint, same, false},
    {"AddressBurn", burn, same, false},
    {"Signature126Digits", same, drop_one_pair, false},
    {"Signature130Digits", same, add_one_pair, false},
    {"SignatureOddDigits", same, drop_one_digit, false},
    {"SignatureSpaceInsidePair", same, space_inside_pair, false},
    {"SignatureNonHex", same, non_hex, false},
    {"SignatureNonAscii", same, non_ascii, false},
    {"SignatureEmpty", same, empty, false},
    {"SignatureMint", same, mint, false},
    {"BothEmpty", empty, empty, false},
};

class VerifyTest : public testing::TestWithParam<VerifyCase> {};

TEST_P(VerifyTest, AnswersWithoutThrowing) {
  // Made once on the first case and shared by all cases, so every case varies the same valid
  // address and signature.
  static const Wallet wallet;
  static const std::string msg = "payload";
  static const std::string sig = wallet.sign(msg);
  const VerifyCase& c = GetParam();
  // Starts as the wrong answer, so if verify throws and the assignment never happens, the
  // EXPECT_EQ below fails as well.
  bool answer = !c.expected;
  EXPECT_NO_THROW(answer = Wallet::verify(c.address(wallet.address()), msg, c.signature(sig)));
  EXPECT_EQ(answer, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, VerifyTest, testing::ValuesIn(kVerifyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WalletTest, RefusesSignatureWhoseScalarIsNotReduced) {
  // S + L (L the group order) is the same scalar modulo L, but RFC 8032
  // requires S < L; accepting it would make signatures malleable.
  const Vector& v = kRfc8032Vectors[0];
  // The second 32 bytes of a signature are S; the loop adds L to them as little-endian numbers,
  // byte by byte with carry.
  std::vector<uint8_t> sig = *read_hex(v.signature);
  const std::vector<uint8_t> order = *read_hex(
      "edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");  // L, little-endian
  unsigned carry = 0;
  for (size_t i = 0; i < 32; ++i) {
    const unsigned sum = sig[32 + i] + order[i] + carry;
    sig[32 + i] = static_cast<uint8_t>(sum);
    carry = sum >> 8;
  }
  // No carry out means S + L still fits in 32 bytes, so the signature really encodes S + L rather
  // than a wrapped value.
  ASSERT_EQ(carry, 0u);
  // Test1's message is empty, so "" pairs with its signature.
  EXPECT_FALSE(Wallet::verify(v.public_key, "", to_hex(sig.data(), sig.size())));
}

TEST(WalletTest, UndecodablePublicKeysAreFalse) {
  const Vector& v = kRfc8032Vectors[0];
  // Non-canonical encodings (y = p + 1, y = 2^255 - 1), a zero y with the
  // sign bit set, and a y whose point may not exist: all answer false, none
  // throws, whatever stage of OpenSSL refuses them.
  for (const char* address : {"eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
                              "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
                              "0000000000000000000000000000000000000000000000000000000000000080",
                              "0200000000000000000000000000000000000000000000000000000000000000"}) {
    // Starts true, so a throw leaves an answer that fails EXPECT_FALSE.
    bool answer = true;
    EXPECT_NO_THROW(answer = Wallet::verify(address, "", v.signature)) << address;
    EXPECT_FALSE(answer) << address;
  }
}

struct KeyTextCase {
  const char* name;
  std::string text;
  bool accepted;
};

// Namespace-scope objects in one file are initialized in order; this follows kRfc8032Vectors and
// precedes kKeyTextCases, so both reads see a constructed value.
const std::string kSecret = kRfc8032Vectors[0].secret;

// Case and white space around or between pairs are accepted; anything but exactly 32 bytes, a
// non-hex character, a split pair or a prefix is refused.
const KeyTextCase kKeyTextCases[] = {
    {"LowerCase", kSecret, true},
    {"UpperCase", upper(kSecret), true},
    {"SurroundingWhiteSpace", " \t\n" + kSecret + "\r\n", true},
    {"SpaceBetweenPairs", space_after_each_pair(kSecret), true},
    {"Digits62", kSecret.substr(2), false},
    {"Digits66", kSecret + "00", false},
    {"Digits63", kSecret.substr(1), false},
    {"Digits128", kSecret + kSecret, false},
    {"Empty", "", false},
    {"WhiteSpaceOnly", "  \n", false},
    {"NonHexCharacter", "z" + kSecret.substr(1), false},
    {"NonAscii", kSecret.substr(2) + "\xc3\xa9", false},
    {"SpaceInsidePair", space_inside_pair(kSecret), false},
    {"Prefixed", "0x" + kSecret, false},
};

class FromPrivateHexTest : public testing::TestWithParam<KeyTextCase> {};

TEST_P(FromPrivateHexTest, AcceptsOnlyTheHexFormOf32Bytes) {
  const KeyTextCase& c = GetParam();
  if (c.accepted) {
    // An accepted text must load Test1's key, shown by its address.
    EXPECT_EQ(Wallet::from_private_hex(c.text).address(), kRfc8032Vectors[0].public_key);
  } else {
    // The failure must be KeyFormatError in particular, not any exception.
    EXPECT_THROW(Wallet::from_private_hex(c.text), KeyFormatError);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FromPrivateHexTest, testing::ValuesIn(kKeyTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace chain
