// ClientSettings: the knobs of the wallet's HTTP exchanges with the ledger
// server. The defaults are the product's; tests shorten the time-outs and
// trust a certificate authority made at test time.
#ifndef WALLET_API_CLIENT_SETTINGS_H_
#define WALLET_API_CLIENT_SETTINGS_H_

#include <chrono>
#include <string>

namespace wallet {

struct ClientSettings {
  // Time-outs of GET and POST exchanges. Each bounds establishing the
  // connection (TLS handshake included) and, separately, every wait for
  // data from the server; none bounds the whole exchange.
  std::chrono::milliseconds get_timeout{15000};
  std::chrono::milliseconds post_timeout{60000};
  // PEM file of the certificate authorities to trust instead of the
  // system's store; empty means the system's store.
  std::string ca_file;
};

}  // namespace wallet

#endif  // WALLET_API_CLIENT_SETTINGS_H_
