// The module constants: packaged and unpackaged runs, the paths formed from
// them, and DEFAULT_SERVER.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "startup_constants.h"
#include "startup_test_support.h"

namespace wallet {
namespace {

using wallet_test::make_env;
using wallet_test::TempDir;
using wallet_test::write_file;

TEST(ProgramDirs, UnpackagedRunKeepsEverythingBesideTheProgram) {
  TempDir root;
  write_file(root / "build/web/index.html", "page");
  // Even a packaged layout above does not count while web/ is beside it.
  write_file(root / "share/vorinth-wallet/web/index.html", "page");
  StartupConstants c;
  resolve_program_dirs(root / "build", c);
  EXPECT_EQ(c.HERE, root / "build");
  EXPECT_EQ(c.BUNDLE_DIR, root / "build");
  EXPECT_EQ(c.APP_DIR, root / "build");
}

TEST(ProgramDirs, PackagedRunFindsItsResourcesUnderShare) {
  TempDir root;
  std::filesystem::create_directories(root / "bin");
  write_file(root / "share/vorinth-wallet/web/index.html", "page");
  StartupConstants c;
  resolve_program_dirs(root / "bin", c);
  EXPECT_EQ(c.HERE, root / "bin");
  EXPECT_EQ(c.BUNDLE_DIR, root / "share/vorinth-wallet");
  EXPECT_EQ(c.APP_DIR, root / "bin");
}

TEST(ProgramDirs, WithoutAnyPageTheRunCountsAsUnpackaged) {
  TempDir root;
  std::filesystem::create_directories(root / "bin");
  StartupConstants c;
  resolve_program_dirs(root / "bin/", c);
  EXPECT_EQ(c.HERE, root / "bin");
  EXPECT_EQ(c.BUNDLE_DIR, root / "bin");
}

TEST(Constants, FormsThePathsAndReadsVorinthServer) {
  struct Case {
    const char* what;
    bool set;
    std::string value;
    chain::Json expected;
  };
  const Case cases[] = {
      {"unset", false, "", chain::Json(BUILTIN_SERVER)},
      {"set", true, "http://127.0.0.1:9/", chain::Json("http://127.0.0.1:9/")},
      {"set but empty", true, "", chain::Json("")},
      {"not UTF-8", true, "http://a\xff/", chain::Json("http://a\xEF\xBF\xBD/")},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir root;
    std::map<std::string, std::string> vars{{"XDG_CONFIG_HOME", root / "xdg"}};
    if (k.set) vars["VORINTH_SERVER"] = k.value;
    write_file(root / "app/web/index.html", "page");
    StartupConstants c =
        resolve_constants(make_env(Platform::kOther, root / "home", vars, root / "app"));
    EXPECT_EQ(c.DATA_DIR, root / "xdg/Vorinth");
    EXPECT_EQ(c.KEY_FILE, root / "xdg/Vorinth/wallet.key");
    EXPECT_EQ(c.CLIENT_CONFIG, root / "xdg/Vorinth/wallet_config.json");
    EXPECT_EQ(c.INDEX, root / "app/web/index.html");
    EXPECT_TRUE(chain::identical(c.DEFAULT_SERVER, k.expected));
  }
}

TEST(Constants, BuildSettingsHoldTheReleaseValues) {
  EXPECT_STREQ(APP_VERSION, "1.1.1");
  EXPECT_EQ(std::string(BUILTIN_SERVER).rfind("https://", 0), 0u);
  EXPECT_EQ(std::string(DOWNLOAD_URL).rfind("https://", 0), 0u);
}

}  // namespace
}  // namespace wallet
