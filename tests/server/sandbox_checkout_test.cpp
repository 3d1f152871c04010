// The sandbox checkout as a browser and as an API client see it: a browser
// pressing Pay or Cancel lands on a small self-contained page saying what
// happened, while API clients keep getting the session as JSON.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server_test_support.h"
#include "service/sandbox_provider.h"

namespace server_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The Accept header Chromium sends when it submits a form or opens a page.
const char* const kChromiumAccept =
    "text/html,application/xhtml+xml,application/xml;q=0.9,image/jxl,image/avif,image/webp,"
    "image/apng,*/*;q=0.8,application/signed-exchange;v=b3;q=0.7";

TEST(AcceptsHtmlTest, BrowsersDoAndApiClientsDoNot) {
  struct Case {
    const char* accept;
    bool html;
  };
  // A case is html only where a text/html range has a nonzero q; types match case-insensitively
  // and whole, so text/htmlx, xtext/html and wildcards do not count, and q=0, Q=0.000 and q=0. all
  // mean refused.
  const std::vector<Case> cases = {
      {kChromiumAccept, true},
      {"text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8", true},  // Firefox
      {"TEXT/HTML", true},
      {"  text/html ; q=0.5 ", true},
      {"text/plain, text/html;level=1;q=0.1", true},
      {"text/html;q=1", true},
      {"", false},
      {"*/*", false},
      {"application/json", false},
      {"application/json, text/*", false},
      {"text/htmlx, xtext/html", false},
      {"text/html;q=0", false},
      {"text/html; Q=0.000", false},
      {"application/json, text/html;level=1;q=0.", false},
      {",,;", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ledger_server::accepts_html(c.accept), c.html) << c.accept;
  }
}

class SandboxCheckoutTest : public ::testing::Test {
 protected:
  // Members initialise in declaration order, dir_ then server_ then client_, so the folder and the
  // port exist before each is used.
  SandboxCheckoutTest() : server_(dir_.sub("data")), client_(server_.port()) {}

  // Starts a deposit for alice and returns its session id.
  std::string start(double amount) {
    // A failed start is recorded but the test goes on with whatever session_id the reply holds.
    Reply r =
        client_.post("/api/deposit/start", Json(JsonObject{{"address", Json(alice_.address())},
                                                           {"amount", Json(amount)},
                                                           {"method", Json("sandbox")}}));
    EXPECT_EQ(r.status, 200) << r.raw;
    return std::string(r.get("session_id").as_string());
  }

  // The request Chromium makes when the checkout's Pay or Cancel form is
  // submitted (`action` "pay" or "cancel"), as raw bytes.
  std::string browser_post(const std::string& id, const std::string& action) const {
    // Host, Origin and Referer all name the server's own address, as a same-origin form submission
    // from the checkout page would.
    const std::string host = "127.0.0.1:" + std::to_string(server_.port());
    // Built by hand so the server sees Chromium's exact headers, including a form Content-Type and
    // a zero Content-Length, sent through raw_exchange.
    return "POST /sandbox/checkout/" + id + "/" + action +
           " HTTP/1.1\r\n"
           "Host: " +
           host +
           "\r\n"
           "Connection: keep-alive\r\n"
           "Content-Length: 0\r\n"
           "Cache-Control: max-age=0\r\n"
           "Upgrade-Insecure-Requests: 1\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\n"
           "Origin: http://" +
           host + "\r\nAccept: " + kChromiumAccept +
           "\r\n"
           "Sec-Fetch-Site: same-origin\r\n"
           "Sec-Fetch-Mode: navigate\r\n"
           "Sec-Fetch-Dest: document\r\n"
           "Referer: http://" +
           host + "/sandbox/checkout/" + id +
           "\r\n"
           "Accept-Language: en-US,en;q=0.9\r\n\r\n";
  }

  // Polls the JSON status endpoint and returns the status string.
  std::string status_of(const std::string& id) {
    return std::string(
        client_.post("/api/deposit/status", Json(JsonObject{{"session_id", Json(id)}}))
            .get("status")
            .as_string());
  }

  TempDir dir_;
  InProcessServer server_;
  Client client_;
  chain::Wallet alice_;
};

TEST_F(SandboxCheckoutTest, BrowserFormPostLandsOnAResultPage) {
  struct Case {
    const char* action;
    const char* heading;
    const char* status;
  };
  const std::vector<Case> cases = {
      {"pay", "<h1>Payment received \u2014 you can return to the wallet</h1>", "paid"},
      {"cancel", "<h1>Deposit cancelled</h1>", "cancelled"},
  };
  for (const Case& c : cases) {
    const std::string id = start(2.5);
    // The reply is an HTML page, so its body does not parse as JSON and stays null.
    Reply r = raw_exchange(server_.port(), browser_post(id, c.action));
    EXPECT_EQ(r.status, 200) << c.action;
    EXPECT_TRUE(r.body.is_null()) << c.action << ": not JSON";
    EXPECT_THAT(r.raw, StartsWith("<!DOCTYPE html>")) << c.action;
    EXPECT_THAT(r.raw, HasSubstr(c.heading)) << c.action;
    // The page shows the amount 2.5 with its unit.
    EXPECT_THAT(r.raw, HasSubstr("2.5 VRN")) << c.action;
    EXPECT_THAT(r.raw, Not(HasSubstr("<form"))) << c.action << ": nothing left to press";
    EXPECT_THAT(r.raw, Not(HasSubstr("<script"))) << c.action;
    EXPECT_THAT(r.raw, Not(HasSubstr("src="))) << c.action << ": self-contained";
    // The page's outcome matches the stored session status.
    EXPECT_EQ(status_of(id), c.status) << c.action;
  }
}

TEST_F(SandboxCheckoutTest, ResultPageHeadersKeepItSelfContained) {
  const std::string id = start(1.0);
  // Only this Accept header marks the request as a browser's; the same POST without it answers
  // JSON.
  httplib::Headers html{{"Accept", kChromiumAccept}};
  httplib::Result r = client_.raw().Post("/sandbox/checkout/" + id + "/pay", html, "",
                                         "application/x-www-form-urlencoded");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_THAT(r->get_header_value("Content-Type"), StartsWith("text/html"));
  // The page forbids every resource by default and must not be cached.
  EXPECT_THAT(r->get_header_value("Content-Security-Policy"), HasSubstr("default-src 'none'"));
  EXPECT_EQ(r->get_header_value("Cache-Control"), "no-store");
  // Opening the checkout link again shows the outcome, not the buttons.
  httplib::Result page = client_.raw().Get("/sandbox/checkout/" + id, html);
  ASSERT_TRUE(page);
  EXPECT_THAT(page->body, HasSubstr("Payment received"));
  EXPECT_THAT(page->body, Not(HasSubstr("<form")));
}

TEST_F(SandboxCheckoutTest, ApiClientsStillGetJson) {
  // Accept values that accepts_html refuses: none, a wildcard, JSON, and text/html explicitly at
  // q=0.
  for (const char* accept : {"", "*/*", "application/json", "application/json, text/html;q=0"}) {
    for (const char* action : {"pay", "cancel"}) {
      // A fresh session for each pair, since a session leaves pending only once.
      const std::string id = start(4.0);
      httplib::Headers headers;
      // An empty string stands for sending no Accept header at all.
      if (*accept != '\0') headers.emplace("Accept", accept);
      Reply r = to_reply(client_.raw().Post("/sandbox/checkout/" + id + "/" + action, headers, "",
                                            "application/json"));
      EXPECT_EQ(r.status, 200) << accept << " " << action << ": " << r.raw;
      EXPECT_EQ(r.get("ok"), Json(true)) << accept << " " << action;
      EXPECT_EQ(r.get("session_id"), Json(id)) << accept << " " << action;
      EXPECT_EQ(r.get("status"), Json(std::string(action) == "pay" ? "paid" : "cancelled"))
          << accept << " " << action;
    }
  }
}

TEST_F(SandboxCheckoutTest, RefusedBrowserActionShowsWhyOnTheSessionPage) {
  const std::string id = start(3.0);
  ASSERT_EQ(raw_exchange(server_.port(), browser_post(id, "pay")).status, 200);
  // Cancel pressed in a second tab after Pay: refused, the page says why.
  Reply cancel = raw_exchange(server_.port(), browser_post(id, "cancel"));
  // The refused cancel answers 400 yet still shows the session page with its paid outcome and the
  // reason.
  EXPECT_EQ(cancel.status, 400);
  EXPECT_THAT(cancel.raw, HasSubstr("Payment received"));
  EXPECT_THAT(cancel.raw, HasSubstr("deposit already paid; it cannot be cancelled"));
  // Pay again (a reload) answers the same paid session; nothing more is minted.
  Reply again = raw_exchange(server_.port(), browser_post(id, "pay"));
  EXPECT_EQ(again.status, 200);
  EXPECT_THAT(again.raw, HasSubstr("Payment received"));
  // One transaction seals: the repeated Pay minted nothing more.
  EXPECT_EQ(server_.produce(), 1u);
}

TEST_F(SandboxCheckoutTest, UnknownSessionIsAPageForBrowsersAndJsonForApiClients) {
  // A well-formed 32-hex-character id that no session has.
  const std::string unknown = "0123456789abcdef0123456789abcdef";
  Reply post = raw_exchange(server_.port(), browser_post(unknown, "pay"));
  EXPECT_EQ(post.status, 404);
  EXPECT_THAT(post.raw, HasSubstr("<h1>Unknown deposit session</h1>"));
  httplib::Result get =
      client_.raw().Get("/sandbox/checkout/" + unknown, {{"Accept", kChromiumAccept}});
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 404);
  EXPECT_THAT(get->get_header_value("Content-Type"), StartsWith("text/html"));

  // Without a browser Accept header the unknown session answers 404 as JSON with its error text.
  Reply api = client_.post_raw("/sandbox/checkout/" + unknown + "/pay", "");
  EXPECT_EQ(api.status, 404);
  EXPECT_EQ(api.get("ok"), Json(false));
  EXPECT_EQ(api.error(), "unknown deposit session");
  // A GET of the checkout page is also JSON for an API client.
  EXPECT_EQ(client_.get("/sandbox/checkout/" + unknown).get("ok"), Json(false));
}

}  // namespace
}  // namespace server_test
