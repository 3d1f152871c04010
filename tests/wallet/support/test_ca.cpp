/*
 * Builds a throwaway certificate authority with OpenSSL for HTTPS tests. new_key makes P-256 keys,
 * and new_cert fills an unsigned v3 certificate with a serial, a validity window, a public key and
 * a common name. The constructor turns one such certificate into a self-signed CA, issue() makes
 * server certificates signed by the CA key, and write_pem() exports the CA certificate so clients
 * can trust it. Every OpenSSL failure goes through check() and is thrown as std::runtime_error.
 * The file also defines a temporary directory that removes itself when destroyed.
 */
#include "test_ca.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace wallet_test {
namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test CA: ") + what);
}

KeyPtr new_key() {
  KeyPtr key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key generation");
  return key;
}

// The context has no config database, so `value` must be a literal extension string. The issuer is
// given so that issuer-dependent values such as "hash" can be computed.
void add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  check(ext != nullptr, "extension");
  int ok = X509_add_ext(cert, ext, -1);
  // X509_add_ext stores its own copy, so the local extension is freed whether or not the add
  // worked.
  X509_EXTENSION_free(ext);
  check(ok == 1, "add extension");
}

X509Ptr new_cert(EVP_PKEY* subject_key, const std::string& common_name, long serial) {
  X509Ptr cert(X509_new());
  check(cert != nullptr, "certificate");
  // Version numbers are zero-based, so 2 means X.509 v3, which extensions need.
  check(X509_set_version(cert.get(), 2) == 1, "version");
  check(ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial) == 1, "serial");
  // Offsets are in seconds from now: -3600 is one hour back and 86400 is one day ahead.
  check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr, "not before");
  check(X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400) != nullptr, "not after");
  check(X509_set_pubkey(cert.get(), subject_key) == 1, "public key");
  X509_NAME* name = X509_get_subject_name(cert.get());
  check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(common_name.c_str()), -1,
                                   -1, 0) == 1,
        "name");
  // Returned unsigned, with no issuer or extensions yet; callers add those and sign last.
  return cert;
}

}  // namespace

TestCa::TestCa(const std::string& name) {
  ca_.key = new_key();
  ca_.cert = new_cert(ca_.key.get(), name, 1);
  X509* c = ca_.cert.get();
  // A self-issued certificate names itself as the issuer. Signing comes after the issuer and
  // extensions, because they are part of the signed data.
  check(X509_set_issuer_name(c, X509_get_subject_name(c)) == 1, "issuer");
  add_extension(c, c, NID_basic_constraints, "critical,CA:TRUE");
  add_extension(c, c, NID_key_usage, "critical,keyCertSign,cRLSign");
  add_extension(c, c, NID_subject_key_identifier, "hash");
  check(X509_sign(c, ca_.key.get(), EVP_sha256()) > 0, "sign CA");
}

CertAndKey TestCa::issue(const std::vector<std::string>& dns_names,
                         const std::vector<std::string>& ip_addresses) const {
  // This counter is shared by all TestCa objects and every thread. The CA itself uses serial 1,
  // and the first issued certificate gets 101.
  static std::atomic<long> serial{100};
  CertAndKey out;
  out.key = new_key();
  // The common name is the first DNS name, or "server" when no name is given.
  std::string cn = dns_names.empty() ? "server" : dns_names.front();
  out.cert = new_cert(out.key.get(), cn, ++serial);
  X509* c = out.cert.get();
  check(X509_set_issuer_name(c, X509_get_subject_name(ca_.cert.get())) == 1, "issuer");
  std::string san;
  for (const std::string& d : dns_names) san += (san.empty() ? "" : ",") + std::string("DNS:") + d;
  for (const std::string& ip : ip_addresses)
    san += (san.empty() ? "" : ",") + std::string("IP:") + ip;
  add_extension(c, ca_.cert.get(), NID_basic_constraints, "critical,CA:FALSE");
  add_extension(c, ca_.cert.get(), NID_key_usage, "critical,digitalSignature");
  add_extension(c, ca_.cert.get(), NID_ext_key_usage, "serverAuth");
  // When both lists are empty, the certificate gets no subject-alternative-name extension.
  if (!san.empty()) add_extension(c, ca_.cert.get(), NID_subject_alt_name, san);
  check(X509_sign(c, ca_.key.get(), EVP_sha256()) > 0, "sign server certificate");
  return out;
}

void TestCa::write_pem(const std::string& path) const {
  FILE* f = std::fopen(path.c_str(), "w");
  check(f != nullptr, "open PEM file");
  int ok = PEM_write_X509(f, ca_.cert.get());
  // fclose() is called even when the write failed, so the file is closed before check() throws.
  check(std::fclose(f) == 0 && ok == 1, "write PEM file");
}

TempDir::TempDir() {
  std::string tmpl =
      (std::filesystem::temp_directory_path() / "vorinth-wallet-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place and creates the directory with mode 0700. Unlike the
  // start-up tests' helper, this one throws on failure.
  char* made = mkdtemp(tmpl.data());
  check(made != nullptr, "temporary directory");
  path_ = made;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing.
  std::filesystem::remove_all(path_, ec);
}

}  // namespace wallet_test
