// Composing a node's DICOMweb address from its WADO settings: the rule's cases, and any
// settings at all never crashing it or letting the password out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "support/random_records.hpp"
#include "telvor/web/wado_probe.hpp"

namespace telvor::web {
namespace {

using ::testing::HasSubstr;

DicomNode webNode(std::optional<std::string> address, std::optional<std::string> url, std::optional<std::int64_t> port,
                  bool https) {
  DicomNode node;
  node.retrieveMode = RetrieveModeType::wado;
  node.address = std::move(address);
  node.wadoSettings.url = std::move(url);
  node.wadoSettings.port = port;
  node.wadoSettings.https = https;
  return node;
}

TEST(ComposeWadoAddress, BuildsTheRootFromTheSettingsOrTakesAFullUrlAsItStands) {
  struct Case {
    DicomNode node;
    std::string root;  // or, when `problem`, a part of the reason
    bool problem = false;
  };
  const std::vector<Case> cases{
      {webNode("pacs.example", "/dicom-web", 8042, false), "http://pacs.example:8042/dicom-web"},
      {webNode("pacs.example", "dicom-web/", 0, true), "https://pacs.example/dicom-web"},
      {webNode("pacs.example", "/wado", std::nullopt, false), "http://pacs.example/wado"},
      {webNode("::1", "/dicom-web", 8042, false), "http://[::1]:8042/dicom-web"},
      {webNode("[::1]", "/dicom-web", 8042, false), "http://[::1]:8042/dicom-web"},
      {webNode("pacs.example", "/dicom web?x=1#top", 80, false), "http://pacs.example:80/dicom%20web?x=1"},
      // A full URL ignores address, port and https.
      {webNode("ignored", "https://web.example:8443/dicom-web/", 1234, false), "https://web.example:8443/dicom-web"},
      {webNode(std::nullopt, "HTTP://web.example/rs", std::nullopt, true), "http://web.example/rs"},
      {webNode("pacs.example", std::nullopt, 8042, false), "has no WADO URL", true},
      {webNode("pacs.example", "", 8042, false), "has no WADO URL", true},
      {webNode(std::nullopt, "/dicom-web", 8042, false), "has no address", true},
      {webNode("", "/dicom-web", 8042, false), "has no address", true},
      {webNode("pacs.example", "/dicom-web", 65536, false), "WADO port 65536 is not a TCP port", true},
      {webNode("pacs.example", "/dicom-web", -1, false), "WADO port -1 is not a TCP port", true},
      {webNode("pacs/example", "/dicom-web", 80, false), "is not a host name or IP address", true},
      {webNode("pacs", "ftp://pacs.example/dicom-web", 80, false), "scheme \"ftp\" is not http or https", true},
      {webNode("pacs", "http://", 80, false), "is not a valid URL", true},
  };
  for (const auto& c : cases) {
    const auto composed = composeWadoAddress(c.node);
    const std::string label = c.node.wadoSettings.url.value_or("(no url)");
    if (c.problem) {
      ASSERT_TRUE(std::holds_alternative<std::string>(composed)) << label;
      EXPECT_THAT(std::get<std::string>(composed), HasSubstr(c.root)) << label;
    } else {
      ASSERT_TRUE(std::holds_alternative<WadoAddress>(composed)) << label << ": " << std::get<std::string>(composed);
      EXPECT_EQ(std::get<WadoAddress>(composed).root, c.root) << label;
    }
  }
}

TEST(ComposeWadoAddress, CredentialsLeaveTheUrlAndTheSettingsOnesWin) {
  DicomNode node = webNode(std::nullopt, "https://urluser:urlsecret@web.example/dicom-web", std::nullopt, false);
  auto address = std::get<WadoAddress>(composeWadoAddress(node));
  EXPECT_EQ(address.root, "https://web.example/dicom-web");
  EXPECT_EQ(address.username, "urluser");
  EXPECT_EQ(address.password, "urlsecret");

  node.wadoSettings.username = "reader";
  node.wadoSettings.password = "s3cret";
  address = std::get<WadoAddress>(composeWadoAddress(node));
  EXPECT_EQ(address.root, "https://web.example/dicom-web");
  EXPECT_EQ(address.username, "reader");
  EXPECT_EQ(address.password, "s3cret");
}

// Any settings: composing never throws, and neither the composed root, nor a reason, nor
// a probe's reason (to a closed port) ever holds the password.
TEST(ComposeWadoAddress, AnySettingsNeverCrashAndNeverShowThePassword) {
  testing_support::RecordGenerator generate(0x7E1F0);
  std::mt19937_64 rng(42);
  const std::vector<std::string> pieces{"http://", "https://", "ftp://", "/", "dicom-web", "@", ":", "?", "#", "[",
                                        "]", "::1", "127.0.0.1", "%", " ", "..", "user", "a:b@", "\\", "\n", "é"};
  WadoProbeOptions closed;
  closed.timeout = std::chrono::milliseconds(500);
  for (int i = 0; i < 3000; ++i) {
    const std::string password = "PW" + std::to_string(rng()) + "x";
    std::string url;
    for (int n = std::uniform_int_distribution<int>(0, 6)(rng); n > 0; --n)
      url += generate.coin() ? pieces[rng() % pieces.size()] : generate.text();
    // Sometimes the password sits in the URL's user information, too.
    if (rng() % 4 == 0) url = "http://reader:" + password + "@" + url;
    DicomNode node = webNode(generate.coin() ? std::optional(generate.text()) : std::optional<std::string>("127.0.0.1"),
                             generate.coin() ? std::optional(url) : std::nullopt,
                             static_cast<std::int64_t>(rng() % 70000) - 1000, generate.coin());
    if (generate.coin()) node.wadoSettings.password = password;
    if (generate.coin()) node.wadoSettings.username = generate.text();

    std::variant<WadoAddress, std::string> composed;
    ASSERT_NO_THROW(composed = composeWadoAddress(node)) << url;
    if (const auto* address = std::get_if<WadoAddress>(&composed)) {
      EXPECT_EQ(address->root.find(password), std::string::npos) << address->root;
      EXPECT_TRUE(address->root.rfind("http://", 0) == 0 || address->root.rfind("https://", 0) == 0) << address->root;
    } else {
      EXPECT_EQ(std::get<std::string>(composed).find(password), std::string::npos) << std::get<std::string>(composed);
    }
    // A probe of every 100th to a port where nothing listens: its reason is shown.
    if (i % 100 == 0) {
      node.address = "127.0.0.1";
      node.wadoSettings.port = 1;
      const WadoResult result = probeWado(node, closed);
      EXPECT_EQ(result.reason.find(password), std::string::npos) << result.reason;
      EXPECT_EQ(result.root.find(password), std::string::npos) << result.root;
    }
  }
}

}  // namespace
}  // namespace telvor::web
