// The real wallet_app in a window: only the page itself reaches the bridge.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "chain/json_reader.h"
#include "chain/json_writer.h"
#include "window_test_support.h"

namespace wallet {
namespace {

using chain::Json;
using wallet_test::TempDir;

std::string show(const Json* v) { return v != nullptr ? chain::write_json(*v) : "(missing)"; }

TEST(WindowLock, OtherFramesAndDocumentsCannotCallTheBridge) {
  if (!wallet_test::find_program("Xvfb")) GTEST_SKIP() << "xvfb is not installed";
  ASSERT_TRUE(std::filesystem::exists(wallet_test::built_app())) << "build wallet_app first";

  TempDir dir;
  wallet_test::lay_out_app(dir.path(), {"lock_index.html", "lock_frame.html", "lock_other.html"});
  std::filesystem::create_directories(dir / "runtime");
  std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all);
  wallet_test::Xvfb x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  wallet_test::AppRun run = wallet_test::run_app(dir.path(), x.display(),
                                                 {{"HOME", dir.path()},
                                                  {"XDG_CONFIG_HOME", dir / "config"},
                                                  {"XDG_CACHE_HOME", dir / "cache"},
                                                  {"XDG_DATA_HOME", dir / "data"},
                                                  {"XDG_RUNTIME_DIR", dir / "runtime"},
                                                  {"VORINTH_SERVER", ""}});
  ASSERT_TRUE(run.finished) << run.out;
  EXPECT_EQ(run.status, 0);
  chain::JsonReadResult report = chain::read_json(run.out);
  ASSERT_TRUE(report.ok()) << run.out;
  const Json& r = *report.value;
  SCOPED_TRACE(run.out);

  // The page itself calls normally, and is never replaced by another one.
  EXPECT_EQ(show(r.find("before")), R"("ok address")");
  EXPECT_EQ(r.find("navigated"), nullptr);
  EXPECT_EQ(show(r.find("stayed")), "true");
  EXPECT_EQ(show(r.find("openedWindow")), "false");

  // A frame the page made itself has no api, and its direct posts are
  // refused; a sandboxed frame cannot even reach the page's api.
  const Json* frames = r.find("frames");
  ASSERT_NE(frames, nullptr);
  EXPECT_EQ(show(frames->find("inline")), R"({"api":"undefined","post":"refused"})");
  EXPECT_EQ(show(frames->find("sandboxed")),
            R"({"api":"undefined","parentApi":"blocked","post":"refused"})");
  // A frame on another file never loads.
  EXPECT_EQ(frames->find("file"), nullptr);

  // Once the document's address is no longer the page's, calls are refused.
  EXPECT_EQ(show(r.find("movedUri")), R"("?moved")");
  EXPECT_EQ(show(r.find("afterMove")), R"("refused")");
  EXPECT_EQ(show(r.find("back")), R"("ok address")");
}

}  // namespace
}  // namespace wallet
