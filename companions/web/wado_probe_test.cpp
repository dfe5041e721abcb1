// The web probe against a local HTTP stub that answers as a test says: each answer's
// outcome, and what the request carries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <thread>

#include "support/free_port.hpp"
#include "telvor/web/wado_probe.hpp"

namespace telvor::web {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// Answers each connection on 127.0.0.1 with `reply` (nothing at all when empty: it closes)
// after reading the request head; keeps the last request. Ends with the test.
class HttpStub {
 public:
  explicit HttpStub(std::string reply, bool silent = false) : reply_(std::move(reply)), silent_(silent) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd_, 4) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~HttpStub() {
    stopping_ = true;
    thread_.join();
    ::close(fd_);
  }
  std::uint16_t port() const { return port_; }
  std::string request() const { return request_; }

 private:
  void serve() {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!stopping_ && std::chrono::steady_clock::now() < end) {
      pollfd wait{fd_, POLLIN, 0};
      if (::poll(&wait, 1, 20) <= 0) continue;
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) continue;
      std::string head;
      char buffer[1024];
      while (head.find("\r\n\r\n") == std::string::npos && !stopping_) {
        pollfd in{client, POLLIN, 0};
        if (::poll(&in, 1, 20) <= 0) continue;
        const auto n = ::read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        head.append(buffer, static_cast<std::size_t>(n));
      }
      request_ = head;
      while (silent_ && !stopping_) std::this_thread::sleep_for(10ms);
      if (!reply_.empty()) (void)!::write(client, reply_.data(), reply_.size());
      ::close(client);
    }
  }

  std::string reply_;
  bool silent_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::string request_;
  std::thread thread_;
};

std::string response(const std::string& status, const std::string& headers, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

DicomNode nodeAt(std::uint16_t port) {
  DicomNode node;
  node.retrieveMode = RetrieveModeType::wado;
  node.address = "127.0.0.1";
  node.wadoSettings.port = port;
  node.wadoSettings.url = "/dicom-web";
  node.wadoSettings.username = "reader";
  node.wadoSettings.password = "Pa55-w0rd-never-shown";
  return node;
}

WadoProbeOptions quick() {
  WadoProbeOptions options;
  options.timeout = 2s;
  return options;
}

TEST(ProbeWado, EachAnswerOfTheServiceHasItsOwnOutcome) {
  struct Case {
    std::string reply;
    WadoOutcome outcome;
    std::string said;
  };
  const std::string json = "Content-Type: application/dicom+json\r\n";
  const std::vector<Case> cases{
      {response("200 OK", json, "[{\"0020000D\":{\"vr\":\"UI\"}}]"), WadoOutcome::answered, ""},
      {response("200 OK", "Content-Type: application/json\r\n", " []"), WadoOutcome::answered, ""},
      {response("204 No Content", "", ""), WadoOutcome::answered, ""},
      {response("401 Unauthorized", "WWW-Authenticate: Basic realm=\"x\"\r\n", ""), WadoOutcome::credentialsRefused,
       "refused the credentials (HTTP 401): check the node's WADO user name and password"},
      {response("403 Forbidden", "", ""), WadoOutcome::forbidden, "forbids this user to query (HTTP 403)"},
      {response("404 Not Found", "", ""), WadoOutcome::noService, "No DICOMweb service at http://127.0.0.1:"},
      {response("302 Found", "Location: /login\r\n", ""), WadoOutcome::notDicomWeb, "redirects (HTTP 302 to http://127.0.0.1:"},
      {response("200 OK", "Content-Type: text/html\r\n", "<!DOCTYPE html><html>Sign in</html>"), WadoOutcome::notDicomWeb,
       "answers with a web page (often a login page)"},
      {response("200 OK", "Content-Type: text/plain\r\n", "hello"), WadoOutcome::notDicomWeb, "not with a DICOMweb (JSON) answer"},
      {response("503 Service Unavailable", "", ""), WadoOutcome::serviceError, "answered HTTP 503"},
      {"", WadoOutcome::connectionClosed, "closed the connection without an HTTP answer"},
      {"SSH-2.0-OpenSSH_9.2\r\n", WadoOutcome::connectionClosed, "does not answer as a web service does"},
  };
  for (const auto& c : cases) {
    HttpStub stub(c.reply);
    ASSERT_NE(stub.port(), 0);
    const WadoResult result = probeWado(nodeAt(stub.port()), quick());
    EXPECT_EQ(codeName(result.outcome), codeName(c.outcome)) << c.reply << "\n" << result.reason;
    EXPECT_THAT(result.reason, HasSubstr(c.said)) << c.reply;
    EXPECT_EQ(result.reason.find("Pa55"), std::string::npos) << result.reason;
    EXPECT_EQ(result.root, "http://127.0.0.1:" + std::to_string(stub.port()) + "/dicom-web");
  }
}

TEST(ProbeWado, AsksTheStudiesOfTheRootWithBasicAuthenticationInTheHeader) {
  HttpStub stub(response("204 No Content", "", ""));
  const WadoResult result = probeWado(nodeAt(stub.port()), quick());
  ASSERT_TRUE(result.answered()) << result.reason;
  const std::string request = stub.request();
  EXPECT_EQ(request.rfind("GET /dicom-web/studies?limit=1 HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_THAT(request, HasSubstr("Accept: application/dicom+json\r\n"));
  // base64("reader:Pa55-w0rd-never-shown")
  EXPECT_THAT(request, HasSubstr("Authorization: Basic cmVhZGVyOlBhNTUtdzByZC1uZXZlci1zaG93bg==\r\n"));
}

TEST(ProbeWado, NoAnswerNoListenerAndNoNameEachSaySo) {
  {
    HttpStub silent(response("204 No Content", "", ""), true);
    WadoProbeOptions options;
    options.timeout = 300ms;
    const WadoResult result = probeWado(nodeAt(silent.port()), options);
    EXPECT_EQ(result.outcome, WadoOutcome::timedOut) << result.reason;
    EXPECT_THAT(result.reason, HasSubstr("did not answer within 0.3 s"));
    EXPECT_LT(result.elapsed, 2s);
  }
  const WadoResult refused = probeWado(nodeAt(testing_support::freePort()), quick());
  EXPECT_EQ(refused.outcome, WadoOutcome::connectionRefused) << refused.reason;
  EXPECT_THAT(refused.reason, HasSubstr("refused: nothing listens on that port"));

  DicomNode unnamed = nodeAt(80);
  unnamed.address = "no-such-host.invalid";
  const WadoResult unresolved = probeWado(unnamed, quick());
  EXPECT_TRUE(unresolved.outcome == WadoOutcome::addressNotFound || unresolved.outcome == WadoOutcome::timedOut)
      << unresolved.reason;

  DicomNode noUrl = nodeAt(80);
  noUrl.wadoSettings.url.reset();
  const WadoResult notAttempted = probeWado(noUrl, quick());
  EXPECT_EQ(notAttempted.outcome, WadoOutcome::notAttempted);
  EXPECT_FALSE(notAttempted.attempted());
}

TEST(ProbeWado, UnreadableTrustedCertificatesAreThisSidesProblem) {
  DicomNode node = nodeAt(testing_support::freePort());
  node.wadoSettings.https = true;
  WadoProbeOptions options = quick();
  options.trustedCertificateFiles = {"/nonexistent/ca.pem"};
  const WadoResult result = probeWado(node, options);
  EXPECT_EQ(result.outcome, WadoOutcome::localSetupFailed) << result.reason;
  EXPECT_THAT(result.reason, HasSubstr("Cannot read the trusted certificate file \"/nonexistent/ca.pem\""));
}

}  // namespace
}  // namespace telvor::web
