/*
 * Turns a path and an optional JSON body into one HTTP exchange with the configured server: _get
 * and _post pick the timeout, and _post serialises the body; exchange then builds the URL, calls
 * perform_http and parses the answer. Every failure is reported in Reply::failure with answer
 * unset, so callers need only check ok().
 */
#include "server_client.h"

#include <utility>

#include "chain/json_reader.h"
#include "chain/json_writer.h"
#include "http_exchange.h"

namespace wallet {

ServerClient::ServerClient(chain::Json server, ClientSettings settings)
    : server_(std::move(server)), settings_(std::move(settings)) {}

std::optional<std::string> ServerClient::_url(std::string_view path) const {
  if (!server_.is_string()) return std::nullopt;
  std::string_view base = server_.as_string();
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  std::string url(base);
  url += path;
  return url;
}

Reply ServerClient::_get(std::string_view path) const {
  return exchange(path, nullptr, settings_.get_timeout);
}

Reply ServerClient::_post(std::string_view path, const chain::Json& body) const {
  std::optional<std::string> text = chain::write_standard_json(body);
  if (!text) {
    Reply r;
    r.failure = "the request holds a number that standard JSON cannot express";
    return r;
  }
  return exchange(path, &*text, settings_.post_timeout);
}

Reply ServerClient::exchange(std::string_view path, const std::string* body,
                             std::chrono::milliseconds timeout) const {
  Reply r;
  std::optional<std::string> url = _url(path);
  if (!url) {
    r.failure = "the server address is not a text";
    return r;
  }
  HttpRequest request;
  request.url = std::move(*url);
  request.body = body;
  request.timeout = timeout;
  request.ca_file = settings_.ca_file;
  HttpResponse response = perform_http(request);
  if (!response.completed) {
    r.failure = std::move(response.failure);
    return r;
  }
  // The status is stored before the body checks, so a Reply refused for an empty or non-JSON body
  // still carries it.
  r.status = response.status;
  if (response.body.empty()) {
    r.failure = "the server's answer is empty";
    return r;
  }
  chain::JsonReadResult parsed = chain::read_json(response.body, chain::kJsonMaxDepth);
  if (!parsed.ok()) {
    r.failure = "the server's answer is not JSON: " + parsed.error;
    return r;
  }
  r.answer = std::move(parsed.value);
  return r;
}

}  // namespace wallet
