// Telling the page's own address apart, as the bridge lock and the
// navigation policy do.
#include <gtest/gtest.h>

#include <string>

#include "bridge_token.h"
#include "page_uri.h"

namespace wallet {
namespace {

// The index path contains a space, so file_uri percent-encodes it. The table shows that a fragment
// or a "localhost" host still names the page. A query, a trailing slash, a sibling file, a dot
// segment, another host, another scheme, empty text and null do not.
TEST(PageUri, MatchesOnlyThePageItself) {
  const std::string index = "/opt/vorinth wallet/web/index.html";
  const std::string uri = file_uri(index);
  EXPECT_EQ(uri, "file:///opt/vorinth%20wallet/web/index.html");
  struct Case {
    const char* uri;
    bool page;
  };
  const Case cases[] = {
      {uri.c_str(), true},
      {"file:///opt/vorinth%20wallet/web/index.html#send", true},
      {"file://localhost/opt/vorinth%20wallet/web/index.html", true},
      {"file:///opt/vorinth%20wallet/web/index.html?x=1", false},
      {"file:///opt/vorinth%20wallet/web/index.html/", false},
      {"file:///opt/vorinth%20wallet/web/other.html", false},
      {"file:///opt/vorinth%20wallet/web/../web/index.html", false},
      {"file://evil.example/opt/vorinth%20wallet/web/index.html", false},
      {"https://example.org/opt/vorinth%20wallet/web/index.html", false},
      {"about:blank", false},
      {"", false},
      {nullptr, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.uri == nullptr ? "(null)" : k.uri);
    EXPECT_EQ(is_page_uri(k.uri, index), k.page);
  }
  // A relative path has no file URI, so file_uri answers empty text.
  EXPECT_EQ(file_uri("relative/index.html"), "");
}

TEST(PageUri, OnlyBlankAndSrcdocFramesAreInert) {
  EXPECT_TRUE(is_inert_frame_uri("about:blank"));
  EXPECT_TRUE(is_inert_frame_uri("about:srcdoc"));
  // Only the exact texts count as inert, so a fragment on about:blank is enough to make it not
  // inert.
  EXPECT_FALSE(is_inert_frame_uri("about:blank#x"));
  EXPECT_FALSE(is_inert_frame_uri("data:text/html,hi"));
  EXPECT_FALSE(is_inert_frame_uri(nullptr));
}

// Each token is 32 characters, and two tokens in a row differ. A prefix, one extra character or
// two empty texts never match.
TEST(BridgeToken, IsFreshHexAndComparedExactly) {
  std::string a = new_bridge_token();
  std::string b = new_bridge_token();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(token_matches(a, a));
  EXPECT_FALSE(token_matches(b, a));
  EXPECT_FALSE(token_matches(a.substr(0, 31), a));
  EXPECT_FALSE(token_matches(a + "0", a));
  EXPECT_FALSE(token_matches("", ""));
}

}  // namespace
}  // namespace wallet
