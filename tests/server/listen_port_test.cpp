// One ledger_server per port: a second one started on a port that is already
// served must fail to start, with a clear message, rather than share the
// port's connections with the first. A restart on the same port, while the
// first run's closed connections linger, must still work.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "server_process.h"
#include "server_test_support.h"

namespace server_test {
namespace {

using ::testing::HasSubstr;

class ListenPortTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(ListenPortTest, SecondServerOnATakenPortFailsAndTheFirstKeepsServing) {
  const std::string first_log = dir_.sub("first.log");
  ServerProcess first({"--data", dir_.sub("first")}, first_log);
  const int port = first.wait_listening();
  ASSERT_GT(port, 0) << read_file(first_log);
  const std::string authority = "127.0.0.1:" + std::to_string(port);

  // Both the same address and the wildcard one overlap the first's socket.
  for (const std::string& listen : {authority, "0.0.0.0:" + std::to_string(port)}) {
    const std::string log = dir_.sub("second.log");
    ServerProcess second({"--data", dir_.sub("second"), "--listen", listen}, log);
    const int started = second.wait_listening();
    EXPECT_EQ(started, 0) << listen << " must not start";
    // A server that failed has exited and is only reaped; one that started
    // anyway is killed, so the failure does not hang the test.
    const int status = second.signal_and_wait(started == 0 ? 0 : SIGKILL);
    ASSERT_TRUE(WIFEXITED(status)) << listen;
    EXPECT_EQ(WEXITSTATUS(status), 1) << listen;
    EXPECT_THAT(read_file(log), HasSubstr("ledger_server: cannot listen on " + listen +
                                          ": the address is already in use"));
    std::remove(log.c_str());
  }

  // Every connection still reaches the first server.
  Client client(port);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(client.get("/info").status, 200) << i;
  EXPECT_EQ(first.signal_and_wait(SIGTERM), 0);
}

TEST_F(ListenPortTest, RestartOnTheSamePortAfterServedConnections) {
  const std::string log = dir_.sub("server.log");
  int port = 0;
  {
    ServerProcess run({"--data", dir_.sub("data")}, log);
    port = run.wait_listening();
    ASSERT_GT(port, 0) << read_file(log);
    // The server closes each connection after its answer, leaving its side
    // of them in TIME_WAIT for a while.
    Client client(port);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(client.get("/info").status, 200);
    ASSERT_EQ(run.signal_and_wait(SIGTERM), 0);
  }
  ServerProcess again({"--data", dir_.sub("data"), "--listen", "127.0.0.1:" + std::to_string(port)},
                      log);
  EXPECT_EQ(again.wait_listening(), port) << read_file(log);
  EXPECT_EQ(Client(port).get("/info").status, 200);
}

}  // namespace
}  // namespace server_test
