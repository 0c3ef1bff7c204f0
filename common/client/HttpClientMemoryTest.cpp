#include <malloc.h>

#include <chrono>
#include <cstddef>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include "common/client/HttpClient.h"
#include "common/client/WaitForTask.h"
#include "testing/HostileHttpServer.h"

namespace Vorkel::Common::Client::Api {
namespace {

using namespace std::chrono_literals;
using Tavri::Testing::HostileConnection;
using Tavri::Testing::HostileHttpServer;
using Tavri::Testing::HostileRequest;

// The cap of the relay's send-and-poll replies, the largest any client here allows.
constexpr qint64 ReplyCap = 256 * 1024 * 1024;
constexpr std::size_t MiB = 1024 * 1024;
// Enough for the cap's worth of bytes over loopback on a busy machine.
constexpr auto RequestTimeout = 20s;
constexpr int RunsPerShape = 5;

// A figure of the process's memory from /proc/self/status, in bytes.
std::size_t MemoryFigure(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(name + ":")) {
      return std::stoull(line.substr(name.size() + 1)) * 1024;
    }
  }
  ADD_FAILURE() << name << " is not in /proc/self/status";
  return 0;
}

// Lets go of what the previous run still holds (replies wait for the event loop to be deleted, and freed heap
// stays with the process), then starts a new peak from there.
std::size_t SettledMemory() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  return MemoryFigure("VmRSS");
}

// Writes until the client goes.
void WriteForever(HostileConnection& connection, const std::function<std::string()>& next) {
  while (connection.Write(next())) {
  }
}

void AnswerChunkedForever(HostileConnection& connection) {
  connection.Write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
  WriteForever(connection, [] { return "100000\r\n" + std::string(MiB, 'x') + "\r\n"; });
}

struct ReplyShape {
  const char* name;
  std::function<void(const HostileRequest&, HostileConnection&)> answer;
  // The request fails with a message containing this.
  std::string error;
};

const std::vector<ReplyShape>& Shapes() {
  static const std::vector<ReplyShape> shapes = {
      {"no length, endless",
       [](const HostileRequest&, HostileConnection& connection) {
         connection.Write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
         connection.EndAfterThisAnswer();
         WriteForever(connection, [] { return std::string(MiB, 'x'); });
       },
       "larger than the 256 MiB"},
      {"chunked, endless",
       [](const HostileRequest&, HostileConnection& connection) { AnswerChunkedForever(connection); },
       "larger than the 256 MiB"},
      // The network thread starts afresh for the redirected request.
      {"redirected, then chunked, endless",
       [](const HostileRequest& request, HostileConnection& connection) {
         if (request.path == "/poll") {
           connection.Write("HTTP/1.1 307 Moved\r\nLocation: /poll-here\r\nContent-Length: 0\r\n\r\n");
         } else {
           AnswerChunkedForever(connection);
         }
       },
       "larger than the 256 MiB"},
      // As long an answer as may be taken, cut off one byte short.
      {"announced at the cap, cut short",
       [](const HostileRequest&, HostileConnection& connection) {
         connection.Write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(ReplyCap) + "\r\n\r\n");
         connection.EndAfterThisAnswer();
         connection.WriteFiller(ReplyCap - 1);
       },
       "The request got no usable answer"},
  };
  return shapes;
}

// A reply that never ends, whatever its framing, must cost the process less than twice the cap in every run:
// Qt's buffers in front of the body stay small however fast the server sends, and the body is not copied
// while it grows.
TEST(HttpClientMemoryTest, AReplyThatNeverEndsPeaksUnderTwiceTheCapInEveryRun) {
  struct Run {
    std::string shape;
    int run;
    std::size_t peakGrowth;
    qint64 elapsedMs;
  };
  std::vector<Run> runs;
  for (const ReplyShape& shape : Shapes()) {
    for (int run = 1; run <= RunsPerShape; ++run) {
      SCOPED_TRACE(std::string(shape.name) + ", run " + std::to_string(run));
      HostileHttpServer server(shape.answer);
      HttpClient client(1s, RequestTimeout);
      HttpRequestMessage request;
      request.Method = "POST";
      request.Url = QUrl(QString::fromStdString(server.BaseUrl() + "/poll"));
      request.Body = "{}";
      request.MaxResponseBytes = ReplyCap;

      const std::size_t before = SettledMemory();
      QElapsedTimer clock;
      clock.start();
      std::string error;
      try {
        WaitForTask(client.SendAsync(request));
      } catch (const std::exception& e) {
        error = e.what();
      }
      const std::size_t peak = MemoryFigure("VmHWM");
      runs.push_back({shape.name, run, peak - std::min(peak, before), clock.elapsed()});

      EXPECT_NE(error.find(shape.error), std::string::npos) << error;
      EXPECT_LT(runs.back().peakGrowth, static_cast<std::size_t>(2 * ReplyCap));
    }
  }
  std::cout << "peak growth per run, cap " << ReplyCap / MiB << " MiB:\n";
  for (const Run& run : runs) {
    std::cout << "  " << run.shape << ", run " << run.run << ": " << run.peakGrowth / MiB << " MiB in "
              << run.elapsedMs << " ms\n";
  }
}

}  // namespace
}  // namespace Vorkel::Common::Client::Api
