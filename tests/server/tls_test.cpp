// ledger_server over HTTPS with --tls-cert and --tls-key, checked by a
// client that verifies the certificate.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <string>

#include "server_process.h"
#include "server_test_support.h"

namespace server_test {
namespace {

// Writes a self-signed P-256 certificate for the IP address 127.0.0.1 and
// its key as PEM files.
bool make_certificate(const std::string& cert_path, const std::string& key_path) {
  // The key and certificate are freed at the end whatever happened, so each step chains onto `ok`
  // instead of returning early.
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  bool ok = key != nullptr && cert != nullptr;
  if (ok) {
    // Version value 2 means X.509 v3, which the extensions added below require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from one minute ago for one hour, so a small clock difference does not make the
    // certificate not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer equals subject, making it self-signed, so the certificate file itself can serve as
    // the verifying client's CA file.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      ok = ok && ext != nullptr && X509_add_ext(cert, ext, -1) == 1;
      X509_EXTENSION_free(ext);
    }
    ok = ok && X509_sign(cert, key, EVP_sha256()) > 0;
  }
  // The files are opened only when the certificate was built and signed.
  FILE* c = ok ? std::fopen(cert_path.c_str(), "w") : nullptr;
  FILE* k = ok ? std::fopen(key_path.c_str(), "w") : nullptr;
  ok = ok && c != nullptr && k != nullptr && PEM_write_X509(c, cert) == 1 &&
       PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  if (c != nullptr) std::fclose(c);
  if (k != nullptr) std::fclose(k);
  X509_free(cert);
  EVP_PKEY_free(key);
  return ok;
}

TEST(TlsTest, ServesHttpsWithTheGivenCertificate) {
  TempDir tmp;
  const std::string cert = tmp.sub("cert.pem");
  const std::string key = tmp.sub("key.pem");
  ASSERT_TRUE(make_certificate(cert, key));
  ServerProcess server(
      {"--data", tmp.sub("data"), "--tls-cert", cert, "--tls-key", key, "--sandbox-payments"},
      tmp.sub("server.log"));
  // A port of 0 means the server ended or printed no listening line in time.
  int port = server.wait_listening();
  ASSERT_GT(port, 0);

  httplib::SSLClient verified("127.0.0.1", port);
  verified.set_ca_cert_path(cert.c_str());
  verified.enable_server_certificate_verification(true);
  Reply info = to_reply(verified.Get("/info"));
  EXPECT_EQ(info.status, 200);
  EXPECT_EQ(info.get("symbol"), Json("VRN"));

  chain::Wallet w;
  Reply start = to_reply(verified.Post(
      "/api/deposit/start",
      chain::write_json(Json(
          JsonObject{{"address", Json(w.address())}, {"amount", Json(1.0)}, {"method", Json("")}})),
      "application/json"));
  // The checkout URL the server builds must carry the HTTPS scheme and the loopback authority.
  EXPECT_EQ(start.get("checkout_url").as_string().rfind("https://127.0.0.1:", 0), 0u);

  // A client that does not trust the certificate is refused.
  httplib::SSLClient untrusting("127.0.0.1", port);
  // A CA file that does not exist leaves the client trusting nothing, so the handshake fails and
  // Get returns an empty result.
  untrusting.set_ca_cert_path(tmp.sub("none.pem").c_str());
  untrusting.enable_server_certificate_verification(true);
  EXPECT_FALSE(untrusting.Get("/info"));

  // A SIGTERM must end the server with exit status 0.
  int status = server.signal_and_wait(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(TlsTest, UnreadableCertificateStopsTheStart) {
  TempDir tmp;
  ServerProcess server({"--data", tmp.sub("data"), "--tls-cert", tmp.sub("missing.pem"),
                        "--tls-key", tmp.sub("missing.key")},
                       tmp.sub("server.log"));
  // With unreadable certificate files, the server never prints its listening line and exits with
  // status 1. Signal 0 delivers nothing, so signal_and_wait here only waits for that exit.
  EXPECT_EQ(server.wait_listening(), 0);
  int status = server.signal_and_wait(0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

}  // namespace
}  // namespace server_test
