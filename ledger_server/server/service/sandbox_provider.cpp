// SandboxProvider; see sandbox_provider.h.
#include "service/sandbox_provider.h"

#include "chain/json_writer.h"
#include "service/deposit_desk.h"
#include "service/http_json.h"

namespace ledger_server {

namespace {

constexpr const char* kSessionPattern = "/sandbox/checkout/([0-9a-f]{32})";

bool wants_html(const httplib::Request& req) {
  return req.get_header_value("Accept").find("text/html") != std::string::npos;
}

// The checkout page of `s`, with an optional `notice` line.
std::string checkout_page(const DepositSession& s, const std::string& notice) {
  const std::string id = html_escape(s.session_id);
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>Sandbox checkout</title><style>"
      "body{font-family:sans-serif;max-width:32em;margin:3em auto;padding:0 1em;color:#222}"
      "code{word-break:break-all}form{display:inline-block;margin-right:1em}"
      "button{font-size:1.1em;padding:.5em 1.5em}.notice{font-weight:bold}"
      "</style></head><body>\n<h1>Sandbox checkout</h1>\n"
      "<p>This is a test payment page: no money changes hands.</p>\n";
  if (!notice.empty()) html += "<p class=\"notice\">" + html_escape(notice) + "</p>\n";
  html += "<p>Deposit of <strong>" + html_escape(chain::write_json(s.amount)) +
          " VRN</strong> to <code>" + html_escape(s.address) + "</code></p>\n";
  html += "<p>Status: <strong>" + html_escape(s.status) + "</strong></p>\n";
  if (s.status == kSessionPending) {
    html += "<form method=\"post\" action=\"" + id +
            "/pay\"><button type=\"submit\">Pay</button></form>"
            "<form method=\"post\" action=\"" +
            id + "/cancel\"><button type=\"submit\">Cancel</button></form>\n";
  } else {
    html += "<p>You can close this page and return to the wallet.</p>\n";
  }
  html += "</body></html>\n";
  return html;
}

void write_page(httplib::Response& res, int status, const std::string& html) {
  res.status = status;
  res.set_header("Content-Security-Policy",
                 "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; "
                 "frame-ancestors 'none'");
  res.set_header("Cache-Control", "no-store");
  res.set_content(html, "text/html; charset=utf-8");
}

// Answers a pay or cancel request: JSON, or the page for a browser.
void answer_action(DepositDesk& desk, const httplib::Request& req, httplib::Response& res,
                   const Answer& a) {
  if (!wants_html(req)) {
    write_answer(res, a);
    return;
  }
  std::optional<DepositSession> s = desk.find(req.matches[1]);
  if (!s) {
    write_answer(res, a);
    return;
  }
  std::string notice;
  if (const chain::Json* error = a.body.find("error"); error != nullptr && error->is_string()) {
    notice = error->as_string();
  }
  write_page(res, a.status, checkout_page(*s, notice));
}

}  // namespace

std::string html_escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

bool SandboxProvider::accepts_method(const std::string& method) const {
  return method.empty() || method == "sandbox";
}

std::string SandboxProvider::checkout_url(const std::string& base_url,
                                          const std::string& session_id) const {
  return base_url + "/sandbox/checkout/" + session_id;
}

void SandboxProvider::register_routes(httplib::Server& server, DepositDesk& desk) {
  const std::string session = kSessionPattern;
  server.Get(session, [&desk](const httplib::Request& req, httplib::Response& res) {
    std::optional<DepositSession> s = desk.find(req.matches[1]);
    if (!s) {
      write_answer(res, Answer::failure("unknown deposit session", 404));
      return;
    }
    write_page(res, 200, checkout_page(*s, ""));
  });
  server.Post(session + "/pay", [&desk](const httplib::Request& req, httplib::Response& res) {
    answer_action(desk, req, res, desk.confirm_paid(req.matches[1]));
  });
  server.Post(session + "/cancel", [&desk](const httplib::Request& req, httplib::Response& res) {
    answer_action(desk, req, res, desk.cancel_session(req.matches[1]));
  });
}

}  // namespace ledger_server
