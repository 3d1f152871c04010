// SandboxProvider; see sandbox_provider.h.
#include "service/sandbox_provider.h"

#include "chain/json_writer.h"
#include "service/deposit_desk.h"
#include "service/http_json.h"

namespace ledger_server {

namespace {

constexpr const char* kSessionPattern = "/sandbox/checkout/([0-9a-f]{32})";

// `text` without leading and trailing spaces and tabs.
std::string trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Whether the weight `q` of an Accept media range is zero ("0", "0.",
// "0.000"), which refuses the type.
bool is_zero_weight(const std::string& q) {
  if (q.empty() || q[0] != '0') return false;
  if (q.size() == 1) return true;
  return q[1] == '.' && q.find_first_not_of('0', 2) == std::string::npos;
}

// Whether `a` and `b` are equal, ignoring the case of ASCII letters.
bool ascii_iequals(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

// The page around `body`: self-contained (inline style, no script, no
// outside resources), titled `title`.
std::string page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>" +
         html_escape(title) +
         "</title><style>"
         "body{font-family:sans-serif;max-width:32em;margin:3em auto;padding:0 1em;color:#222}"
         "code{word-break:break-all}form{display:inline-block;margin-right:1em}"
         "button{font-size:1.1em;padding:.5em 1.5em}.notice{font-weight:bold}"
         "</style></head><body>\n" +
         body + "</body></html>\n";
}

// The page of `s`: the checkout with Pay and Cancel while it is pending,
// otherwise its outcome. `notice` (may be empty) says why an action was
// refused.
std::string session_page(const DepositSession& s, const std::string& notice) {
  std::string title;
  std::string lead;
  if (s.status == kSessionPaid) {
    title = "Payment received \u2014 you can return to the wallet";
    lead = "The coins reach your wallet with the next block.";
  } else if (s.status == kSessionCancelled) {
    title = "Deposit cancelled";
    lead = "Nothing was paid and nothing will be added. You can return to the wallet.";
  } else {
    title = "Sandbox checkout";
    lead = "This is a test payment page: no money changes hands.";
  }
  std::string body = "<h1>" + html_escape(title) + "</h1>\n<p>" + html_escape(lead) + "</p>\n";
  if (!notice.empty()) body += "<p class=\"notice\">" + html_escape(notice) + "</p>\n";
  body += "<p>Deposit of <strong>" + html_escape(chain::write_json(s.amount)) +
          " VRN</strong> to <code>" + html_escape(s.address) + "</code></p>\n";
  body += "<p>Status: <strong>" + html_escape(s.status) + "</strong></p>\n";
  if (s.status == kSessionPending) {
    const std::string id = html_escape(s.session_id);
    body += "<form method=\"post\" action=\"" + id +
            "/pay\"><button type=\"submit\">Pay</button></form>"
            "<form method=\"post\" action=\"" +
            id + "/cancel\"><button type=\"submit\">Cancel</button></form>\n";
  }
  return page(title, body);
}

void write_page(httplib::Response& res, int status, const std::string& html) {
  res.status = status;
  res.set_header("Content-Security-Policy",
                 "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; "
                 "frame-ancestors 'none'");
  res.set_header("Cache-Control", "no-store");
  res.set_content(html, "text/html; charset=utf-8");
}

// The answer for an unknown session: a page for a browser, JSON otherwise.
void answer_unknown(const httplib::Request& req, httplib::Response& res, const Answer& a) {
  if (!accepts_html(req.get_header_value("Accept"))) {
    write_answer(res, a);
    return;
  }
  write_page(res, a.status,
             page("Unknown deposit session",
                  "<h1>Unknown deposit session</h1>\n<p>This server has no deposit under this "
                  "link. Start the deposit again from the wallet.</p>\n"));
}

// Answers a pay or cancel request: the session as JSON for an API client,
// or, for a browser submitting the checkout form, the page of the session
// as the action left it, with the refusal (if any) as its notice.
void answer_action(DepositDesk& desk, const httplib::Request& req, httplib::Response& res,
                   const Answer& a) {
  if (!accepts_html(req.get_header_value("Accept"))) {
    write_answer(res, a);
    return;
  }
  std::optional<DepositSession> s = desk.find(req.matches[1]);
  if (!s) {
    answer_unknown(req, res, a);
    return;
  }
  std::string notice;
  if (const chain::Json* error = a.body.find("error"); error != nullptr && error->is_string()) {
    notice = error->as_string();
  }
  write_page(res, a.status, session_page(*s, notice));
}

}  // namespace

bool accepts_html(const std::string& accept) {
  size_t start = 0;
  while (start <= accept.size()) {
    size_t end = accept.find(',', start);
    if (end == std::string::npos) end = accept.size();
    const std::string range = accept.substr(start, end - start);
    start = end + 1;
    // "type/subtype" then ";"-separated parameters, one of which may be q.
    size_t semi = range.find(';');
    if (!ascii_iequals(trim(range.substr(0, semi)), "text/html")) continue;
    bool refused = false;
    while (semi != std::string::npos) {
      size_t next = range.find(';', semi + 1);
      const std::string param = trim(range.substr(semi + 1, next - semi - 1));
      semi = next;
      if (param.size() < 2 || (param[0] != 'q' && param[0] != 'Q') || param[1] != '=') continue;
      refused = is_zero_weight(param.substr(2));
    }
    if (!refused) return true;
  }
  return false;
}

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
      answer_unknown(req, res, Answer::failure("unknown deposit session", 404));
      return;
    }
    write_page(res, 200, session_page(*s, ""));
  });
  server.Post(session + "/pay", [&desk](const httplib::Request& req, httplib::Response& res) {
    answer_action(desk, req, res, desk.confirm_paid(req.matches[1]));
  });
  server.Post(session + "/cancel", [&desk](const httplib::Request& req, httplib::Response& res) {
    answer_action(desk, req, res, desk.cancel_session(req.matches[1]));
  });
}

}  // namespace ledger_server
