/*
 * Renders one ServerFigures value as a log line or as Prometheus text, and serves the text over
 * HTTP from a separate thread. The caller of Publish and the HTTP handler share only figures_,
 * each touching it under mutex_. A scrape therefore sees figures from a single Publish, never a
 * mix of two.
 */
#include "apps/vantor-server/ServerFigures.h"

#include <cstdio>

namespace apps {

std::string StatsLine(const ServerFigures& figures) {
  char rates[96];
  // %.0f rounds to whole bytes, so 1234.6 reads "1235"; the test's pattern accepts digits only
  // here.
  std::snprintf(rates, sizeof rates, " out %.0f B/s in %.0f B/s", figures.bytesOutPerSecond, figures.bytesInPerSecond);
  return "stats: " + TickStats::Line(figures.ticks) + " connections " + std::to_string(figures.connections) +
         " players " + std::to_string(figures.players) + " objects " + std::to_string(figures.objects) + rates;
}

std::string MetricsText(const ServerFigures& figures) {
  std::string text;
  auto add = [&text](const char* name, const char* type, const char* help, double value) {
    char number[64];
    // 17 significant digits let a double be read back exactly, and a count such as 1234567 still
    // prints without exponent or fraction.
    std::snprintf(number, sizeof number, "%.17g", value);
    text += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n" + name + " " +
            number + "\n";
  };
  add("vantor_server_connections", "gauge", "Connected clients, the server's own not counted.",
      double(figures.connections));
  add("vantor_server_players", "gauge", "Player characters in the game.", double(figures.players));
  add("vantor_server_objects", "gauge", "Networked objects the server keeps in step.", double(figures.objects));
  add("vantor_server_tick_mean_milliseconds", "gauge", "Mean compute time of a tick over the last period.",
      figures.ticks.mean);
  add("vantor_server_tick_p99_milliseconds", "gauge", "99th percentile of a tick's compute time over the last period.",
      figures.ticks.p99);
  add("vantor_server_tick_max_milliseconds", "gauge", "Worst compute time of a tick over the last period.",
      figures.ticks.max);
  add("vantor_server_bytes_out_per_second", "gauge", "Bytes sent a second over the last period.",
      figures.bytesOutPerSecond);
  add("vantor_server_bytes_in_per_second", "gauge", "Bytes received a second over the last period.",
      figures.bytesInPerSecond);
  add("vantor_server_ticks_total", "counter", "Ticks stepped since the server started.", double(figures.ticksTotal));
  add("vantor_server_bytes_sent_total", "counter", "Bytes sent since the server started.", double(figures.bytesSent));
  add("vantor_server_bytes_received_total", "counter", "Bytes received since the server started.",
      double(figures.bytesReceived));
  return text;
}

bool MetricsServer::Start(const std::string& address, int port, std::string& error) {
  server_.Get("/metrics", [this](const httplib::Request&, httplib::Response& response) {
    ServerFigures figures;
    {
      // Held for the copy alone, so building the text never keeps Publish waiting. Before the
      // first Publish the answer is all zeros.
      std::lock_guard lock(mutex_);
      figures = figures_;
    }
    response.set_content(MetricsText(figures), "text/plain; version=0.0.4");
  });
  // Binding on the caller's thread lets a port in use be returned as an error; no thread exists
  // then, and Stop has nothing to do.
  if (!server_.bind_to_port(address, port)) {
    error = "cannot serve metrics on " + address + ":" + std::to_string(port);
    return false;
  }
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  return true;
}

void MetricsServer::Stop() {
  // Lets the destructor run after an explicit Stop, or after a Start that failed.
  if (!thread_.joinable()) return;
  // Must come before the join, because listen_after_bind holds the thread until the server is
  // stopped.
  server_.stop();
  thread_.join();
}

void MetricsServer::Publish(const ServerFigures& figures) {
  std::lock_guard lock(mutex_);
  figures_ = figures;
}

}  // namespace apps
