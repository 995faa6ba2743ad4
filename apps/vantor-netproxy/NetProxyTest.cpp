// vantor-netproxy as the soak runs it: datagrams reach the far side late by the delay asked
// for, answers come back to the sender, and a link that loses everything passes nothing.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/ChildProcess.h"
#include "tests/support/NetFixture.h"

namespace {

// Runs the built proxy as a child process between two loopback UDP sockets, one playing the client
// and one the server, then checks what arrives, the totals it prints and its exit status. The
// forwarding tests pause after starting it, since a datagram sent before the proxy has bound its
// port would be lost. They stop it before reading the totals, which it prints only after leaving
// its loop.
const std::string kProxy = VANTOR_APPS_DIR "/vantor-netproxy/vantor-netproxy";
using Clock = std::chrono::steady_clock;

// A UDP socket on 127.0.0.1 (port 0: any).
int Socket(uint16_t port) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  return fd;
}

void SendTo(int fd, uint16_t port, const std::string& text) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

// The next datagram within the timeout, and where it came from; "" when none came.
std::string Receive(int fd, int timeoutMs, sockaddr_in* from = nullptr) {
  // A timeout, a poll error and an empty datagram all come back as "", so callers send non-empty
  // texts.
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) != 1) return "";
  char buffer[2048];
  sockaddr_in sender{};
  socklen_t length = sizeof sender;
  ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &length);
  if (from) *from = sender;
  return n > 0 ? std::string(buffer, size_t(n)) : "";
}

TEST(NetProxy, DelaysEachWayAndCarriesAnswersBackToTheSender) {
  uint16_t serverPort = support::FreeUdpPort(), proxyPort = support::FreeUdpPort();
  int server = Socket(serverPort), client = Socket(0);
  support::ChildProcess proxy({kProxy, "--listen", std::to_string(proxyPort), "--to",
                               "127.0.0.1:" + std::to_string(serverPort), "--delay", "60", "--seconds", "30"});
  ASSERT_TRUE(proxy.started());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto sent = Clock::now();
  SendTo(client, proxyPort, "hello");
  sockaddr_in from{};
  // `from` is the socket the proxy opened for this client, not its listening port; the answer must
  // go there to be matched to the client.
  EXPECT_EQ(Receive(server, 2000, &from), "hello") << proxy.Stderr();
  EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(55));
  sendto(server, "again", 5, 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
  EXPECT_EQ(Receive(client, 2000), "again");
  // Two trips of 60 ms make 120, less 10 ms of slack; a slow machine only lengthens the time.
  EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(110));
  EXPECT_EQ(proxy.Stop(), 0);
  // Both directions count as datagrams, while the answer travels over the existing flow and adds
  // no client.
  EXPECT_NE(proxy.Stdout().find("\"datagrams\":2,\"dropped\":0,\"clients\":1"), std::string::npos) << proxy.Stdout();
  close(server);
  close(client);
}

TEST(NetProxy, ALinkThatLosesEverythingPassesNothing) {
  uint16_t serverPort = support::FreeUdpPort(), proxyPort = support::FreeUdpPort();
  int server = Socket(serverPort), client = Socket(0);
  support::ChildProcess proxy({kProxy, "--listen", std::to_string(proxyPort), "--to",
                               "127.0.0.1:" + std::to_string(serverPort), "--loss", "100", "--seconds", "30"});
  ASSERT_TRUE(proxy.started());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (int i = 0; i < 20; ++i) SendTo(client, proxyPort, "lost " + std::to_string(i));
  // With no delay set, a forwarded datagram would show up well within this wait, which also lets
  // the proxy read all twenty before it is stopped.
  EXPECT_EQ(Receive(server, 500), "");
  EXPECT_EQ(proxy.Stop(), 0);
  EXPECT_NE(proxy.Stdout().find("\"datagrams\":20,\"dropped\":20"), std::string::npos) << proxy.Stdout();
  close(server);
  close(client);
}

TEST(NetProxy, RefusesAnAddressOffThisMachine) {
  // The address is well formed, so the loopback check is what refuses it, before any socket is
  // opened; port 40000 need not be free.
  support::ChildProcess proxy({kProxy, "--listen", "40000", "--to", "192.0.2.1:7777"});
  EXPECT_EQ(proxy.Wait(std::chrono::seconds(10)), 2);
  EXPECT_NE(proxy.Stderr().find("usage"), std::string::npos);
}

}  // namespace
