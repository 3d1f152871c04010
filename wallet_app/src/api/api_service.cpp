// The service operations of Api: health, version, qr and open_url.
#include <exception>
#include <string>
#include <utility>

#include "api.h"
#include "arguments.h"
#include "chain/json_writer.h"
#include "qr_svg.h"
#include "url_opener.h"
#include "version_order.h"
#include "wallet_build_settings.h"

namespace wallet {
namespace {

using chain::JsonObject;

constexpr const char* kAppVersion = APP_VERSION;
constexpr const char* kDownloadUrl = DOWNLOAD_URL;

// The text form of a value: a text as it is, anything else (a number,
// true, an array, an object) as its JSON text.
std::string text_form(const Json& v) {
  return v.is_string() ? std::string(v.as_string()) : chain::write_json(v);
}

}  // namespace

Json Api::health(const Json*) const {
  Reply reply = client_._get("/api/stripe/health");
  if (!reply.ok()) return JsonObject{{"ok", false}, {"error", "server unreachable"}};
  return std::move(*reply.answer);
}

// The answer's members, in order: "current" (this wallet's version),
// "latest" (the server's "latest_app_version" in text form, or this
// version when empty), "update_available" (_version_gt of latest over
// current) and "download_url" (the server's value unchanged, or the
// built-in download URL when empty). An unreachable server leaves the
// default answer: latest equal to current, no update, the built-in URL.
Json Api::version(const Json*) const {
  std::string latest = kAppVersion;
  Json download_url = kDownloadUrl;
  Reply reply = client_._get("/info");
  if (reply.ok()) {
    if (!reply.answer->is_object()) throw CallFailed("the server's info answer is not an object");
    const JsonObject& info = reply.answer->as_object();
    latest = text_form(member_or(info, "latest_app_version", kAppVersion));
    download_url = member_or(info, "download_url", kDownloadUrl);
  }
  const bool newer = _version_gt(latest, kAppVersion);
  JsonObject answer;
  answer.append_unique("current", kAppVersion);
  answer.append_unique("latest", std::move(latest));
  answer.append_unique("update_available", newer);
  answer.append_unique("download_url", std::move(download_url));
  return answer;
}

Json Api::qr(const Json* arg) const {
  const JsonObject& args = object_argument(arg);
  const std::string data = text_form(member_or(args, "data", wallet_.address()));
  try {
    return JsonObject{{"ok", true}, {"svg", qr_svg(data)}};
  } catch (const std::exception& e) {
    return JsonObject{{"ok", false}, {"error", e.what()}};
  }
}

Json Api::open_url(const Json* arg) const {
  const JsonObject& args = required_object_argument(arg);
  const Json* url = args.find("url");
  if (url != nullptr && url->is_string()) open_in_browser(std::string(url->as_string()));
  return JsonObject{{"ok", true}};
}

}  // namespace wallet
