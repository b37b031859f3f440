// The remote-control program's downloads and store query, beside their floors.
//
// - Download: HTTPFetch::Get of a body from the stand-in web server on loopback, without
//   the progress dialog, beside a plain socket that sends the same request and reads the
//   same answer in the same 1024-byte reads. The difference is the toolkit's HTTP client.
// - EncodeQuery of 1 KB and 64 KB: linear growth shows that the text is reserved once.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wx/init.h>

#include <string>

#include "EncodeQuery.h"
#include "HTTPFetch.h"
#include "http/HttpServer.h"

namespace {

simhttp::HttpServer& Server(std::size_t size) {
  static simhttp::HttpServer server("127.0.0.1");
  static std::size_t served = 0;
  if (served != size) {
    simhttp::Response response;
    response.body.assign(size, 'B');
    server.Serve("/body", response);
    served = size;
  }
  return server;
}

void BM_HttpFetchGet(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  simhttp::HttpServer& server = Server(size);
  const wxString url = server.Url("/body");
  for (auto _ : state) {
    pelremote::HTTPFetch fetch;
    if (!fetch.Get(url, "", "", false)) state.SkipWithError("download failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_HttpFetchGet)->Arg(1 << 20)->Arg(50 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HttpFloorPlainSocket(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  simhttp::HttpServer& server = Server(size);
  const std::string request = "GET /body HTTP/1.0\r\nContent-type: text/html; charset=utf-8\r\n\r\n";
  for (auto _ : state) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(server.Port());
    ::inet_pton(AF_INET, server.Address().c_str(), &where.sin_addr);
    std::size_t received = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 &&
        ::send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
      char block[1024];
      for (ssize_t got; (got = ::recv(fd, block, sizeof block, 0)) > 0;) received += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (received < size) state.SkipWithError("short answer");
    benchmark::DoNotOptimize(received);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_HttpFloorPlainSocket)->Arg(1 << 20)->Arg(50 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeQuery(benchmark::State& state) {
  const std::string bytes(static_cast<std::size_t>(state.range(0)), 'q');
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        pelremote::EncodeQuery(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), false));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_EncodeQuery)->Arg(1024)->Arg(64 * 1024);

}  // namespace

int main(int argc, char** argv) {
  wxInitializer toolkit;
  if (!toolkit.IsOk()) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
