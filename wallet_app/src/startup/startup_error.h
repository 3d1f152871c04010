// StartupError: start-up cannot go on (the data folder cannot be made, the
// key file cannot be read, parsed or created). Its message is a complete
// sentence for the user and names the file or folder concerned; it never
// holds key material.
#ifndef WALLET_STARTUP_STARTUP_ERROR_H_
#define WALLET_STARTUP_STARTUP_ERROR_H_

#include <stdexcept>
#include <string>

namespace wallet {

class StartupError : public std::runtime_error {
 public:
  explicit StartupError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace wallet

#endif  // WALLET_STARTUP_STARTUP_ERROR_H_
