#include "apps/vantor-bot/IdleConnections.h"

#include <enet/enet.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace bot {

IdleReport HoldIdleConnections(const std::string& host, int port, int count, double seconds) {
  IdleReport report;
  if (enet_initialize() != 0) return report;
  ENetAddress to;
  ENetHost* socket = enet_host_create(nullptr, size_t(count), 2, 0, 0);
  if (!socket || enet_address_set_host(&to, host.c_str()) != 0) {
    if (socket) enet_host_destroy(socket);
    enet_deinitialize();
    return report;
  }
  to.port = uint16_t(port);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::vector<ENetPeer*> peers;
  std::vector<Clock::time_point> acceptedAt(static_cast<size_t>(count));
  std::vector<bool> accepted(size_t(count), false);
  for (int i = 0; i < count; ++i) {
    ENetPeer* peer = enet_host_connect(socket, &to, 2, 0);
    if (!peer) break;
    peer->data = reinterpret_cast<void*>(intptr_t(i));
    peers.push_back(peer);
  }
  report.opened = int(peers.size());
  int open = report.opened;
  auto since = [](Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); };
  while (open > 0 && since(start) < seconds) {
    ENetEvent e;
    if (enet_host_service(socket, &e, 10) <= 0) continue;
    size_t i = size_t(reinterpret_cast<intptr_t>(e.peer->data));
    if (e.type == ENET_EVENT_TYPE_CONNECT) {
      ++report.accepted;
      accepted[i] = true;
      acceptedAt[i] = Clock::now();
    } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
      enet_packet_destroy(e.packet);  // read, never answered
    } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
      --open;
      if (!accepted[i]) continue;  // its connect timed out
      ++report.closedByServer;
      double after = since(acceptedAt[i]);
      if (report.firstClosedAfter < 0) report.firstClosedAfter = after;
      report.lastClosedAfter = after;
      accepted[i] = false;
    }
  }
  report.refused = report.opened - report.accepted;
  for (size_t i = 0; i < peers.size(); ++i)
    if (accepted[i]) enet_peer_disconnect_now(peers[i], 0);
  enet_host_flush(socket);
  enet_host_destroy(socket);
  enet_deinitialize();
  return report;
}

}  // namespace bot
