// A certificate authority made at test time, for HTTPS tests on loopback.
#ifndef WALLET_TEST_SUPPORT_TEST_CA_H_
#define WALLET_TEST_SUPPORT_TEST_CA_H_

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace wallet_test {

struct X509Deleter {
  void operator()(X509* x) const { X509_free(x); }
};
struct KeyDeleter {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;

// A certificate and its private key.
struct CertAndKey {
  X509Ptr cert;
  KeyPtr key;
};

class TestCa {
 public:
  // A self-signed CA certificate named `name` with a fresh P-256 key, valid
  // from an hour ago for a day. Throws std::runtime_error on any OpenSSL
  // failure.
  explicit TestCa(const std::string& name);

  // A server certificate signed by this CA for the given DNS names and IP
  // addresses (subject alternative names), valid from an hour ago for a
  // day. Throws std::runtime_error on failure.
  CertAndKey issue(const std::vector<std::string>& dns_names,
                   const std::vector<std::string>& ip_addresses) const;

  // Writes the CA certificate as PEM to `path`. Throws on failure.
  void write_pem(const std::string& path) const;

  X509* cert() const { return ca_.cert.get(); }

 private:
  CertAndKey ca_;
};

// A fresh directory under the system's temporary directory, removed with
// its files when the object is destroyed.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace wallet_test

#endif  // WALLET_TEST_SUPPORT_TEST_CA_H_
