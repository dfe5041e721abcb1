// End-to-end: the built telvor-nodes on files under tests/data.
#include "tool/tool_fixture.hpp"

#include <sys/stat.h>

#include <vector>

namespace {

using namespace telvor::tool_test;

using TelvorNodes = ToolTest;

TEST_F(TelvorNodes, ListsTheSampleCatalogueAndAJsonFileOneRowPerNode) {
  const auto r = run("list");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("#  Name", 0), 0u);
  for (const char* cell : {"AE title", "Transfer syntax", "Main archive", "CMOVE", "CGET", "WADO", "profile 2",
                           "https://wado.example.org/wado https", "Explicit VR Little Endian", "off"})
    EXPECT_NE(r.out.find(cell), std::string::npos) << cell << "\n" << r.out;
  const auto json = run("list '" + data("nodes.json") + "'");
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 3);
  EXPECT_NE(json.out.find("Web archive   WEBPACS"), std::string::npos) << json.out;
}

TEST_F(TelvorNodes, ConvertsJsonToPlistAndBackLosingOnlyWhatTheDictionaryFormLoses) {
  ASSERT_EQ(run("convert '" + data("nodes.json") + "' -o '" + scratch("nodes.plist") + "'").status, 0);
  EXPECT_NE(slurp(scratch("nodes.plist")).find("<key>WADOhttps</key>"), std::string::npos);
  const auto binary = run("convert --binary '" + data("nodes.json") + "' -o '" + scratch("nodes.bin.plist") + "'");
  ASSERT_EQ(binary.status, 0) << binary.err;
  EXPECT_EQ(slurp(scratch("nodes.bin.plist")).rfind("bplist", 0), 0u);

  const auto back = run("convert '" + scratch("nodes.bin.plist") + "'");
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_NE(back.out.find("\n  {\n    \"uniqueId\": \""), std::string::npos) << back.out;
  EXPECT_NE(back.out.find("\"url\": \"https://wado.example.org/wado\""), std::string::npos) << back.out;
  EXPECT_EQ(back.out.find("E621E1F8"), std::string::npos);  // identities are not stored in a dictionary
}

// Property lists convert record by record; the output keeps the input's shape whatever
// the number of records.
TEST_F(TelvorNodes, PropertyListsConvertToJsonInTheirShape) {
  const std::string node =
      "<dict><key>AETitle</key><string>PACS</string><key>Description</key><string>Archive</string>"
      "<key>Address</key><string>10.0.0.5</string><key>Port</key><string>104</string></dict>";
  const struct {
    const char* name;
    std::string body;
    std::string start;
    std::ptrdiff_t nodes;
  } cases[] = {
      {"emptyList", "<array/>", "[]\n", 0},
      {"oneInAList", "<array>" + node + "</array>", "[\n  {\n    \"uniqueId\"", 1},
      {"twoInAList", "<array>" + node + node + "</array>", "[\n  {\n    \"uniqueId\"", 2},
      {"lone", node, "{\n  \"uniqueId\"", 1},
  };
  for (const auto& c : cases) {
    spit(scratch("in.plist"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">" + c.body + "</plist>");
    const auto r = run("convert --to json '" + scratch("in.plist") + "'");
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out.rfind(c.start, 0), 0u) << c.name << ": " << r.out;
    std::ptrdiff_t nodes = 0;
    for (auto at = r.out.find("\"aetitle\": \"PACS\""); at != std::string::npos; at = r.out.find("\"aetitle\"", at + 1))
      ++nodes;
    EXPECT_EQ(nodes, c.nodes) << c.name << ": " << r.out;
  }
}

TEST_F(TelvorNodes, TheBinaryFormKeepsWhatXmlCannotHold) {
  const auto r = run("convert --binary '" + data("control_name.json") + "' -o '" + scratch("ring.plist") + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto back = run("convert '" + scratch("ring.plist") + "'");
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_NE(back.out.find("\"name\": \"Ring\\u0007\""), std::string::npos) << back.out;
}

TEST_F(TelvorNodes, JsonToJsonReEncodesInCodedOrder) {
  const auto r = run("convert --to json -", data("unnamed.json"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\n  \"aetitle\": \"A\",\n  \"port\": \"104\",\n  \"transferSyntax\": 2,\n  \"retrieveMode\": 1,\n"
            "  \"isDicomNode\": true,\n  \"wadoSettings\": {\n    \"retrieveSyntax\": 0,\n    \"https\": false\n  }\n}\n");
}

// Each failing call: its exit status and the one line it must print.
struct Failing {
  const char* name;
  std::string args;
  int status;
  std::string line;
  bool usage = false;  // a parse error: a line pointing at --help follows
};

TEST_F(TelvorNodes, ErrorsFollowTheOneLineFormat) {
  const Failing cases[] = {
      {"nestedKey", "convert '" + data("missing_https.json") + "'", 3,
       "telvor-nodes: " + data("missing_https.json") + ": keyNotFound at $[1].wadoSettings: No value associated with key \"https\"."},
      {"noDictionaryForm", "convert --to plist '" + data("unnamed.json") + "'", 3,
       "telvor-nodes: " + data("unnamed.json") + ": invalidValue at $: the node has no name, address; a saved node needs an AE title, a name, an "
       "address and a port."},
      {"xmlCannotHoldIt", "convert --to plist '" + data("control_name.json") + "'", 3,
       "telvor-nodes: " + data("control_name.json") + ": invalidValue at $[0].Description: cannot write property list: the text at $[0].Description "
       "holds U+0007"},
      {"notJson", "convert --from json '" + data("../CMakeLists.txt") + "'", 3,
       "telvor-nodes: " + data("../CMakeLists.txt") + ": dataCorrupted at $: "},
      {"typeMismatch", "convert --type tls '" + data("nodes.json") + "'", 3,
       "telvor-nodes: " + data("nodes.json") + ": keyNotFound at $[0]: "},
      {"unknownOption", "convert --fast", 2, "telvor-nodes: The following argument was not expected: --fast", true},
      {"missingFile", "list '" + data("absent.json") + "'", 3,
       "telvor-nodes: " + data("absent.json") + ": No such file or directory"},
      {"directory", "check '" + data("") + "'", 3, "telvor-nodes: " + data("") + ": Is a directory"},
      {"endlessDevice", "list /dev/zero", 3,
       "telvor-nodes: /dev/zero: larger than the input limit of 268435456 bytes (raise it with --max-input-size"},
      {"saveIntoMissingDirectory", "convert '" + data("nodes.json") + "' -o /nonexistent/nodes.plist", 4,
       "telvor-nodes: /nonexistent/nodes.plist: No such file or directory"},
      {"limitOnStandardInput", "convert --max-input-size 100 - ", 3,
       "telvor-nodes: standard input: larger than the input limit of 100 bytes"},
      {"statusAsPlist", "convert --type status --to plist '" + data("nodes.json") + "'", 2,
       "telvor-nodes: statuses exist only as JSON"},
      {"noCommand", "", 2, "telvor-nodes: a command is required"},
  };
  for (const auto& c : cases) {
    const auto r = run(c.args, data("nodes.json"));
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << c.name << ": " << r.err;
    // A parse error adds a line pointing at --help; every other failure is one line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.usage ? 2 : 1) << c.name << ": " << r.err;
  }
}

TEST_F(TelvorNodes, StatusesConvertAsJsonOnly) {
  const auto r = run("convert --type status '" + data("statuses.json") + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"accessable\": {}"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"reason\": \"connection refused\""), std::string::npos) << r.out;
  const auto bad = run("convert --type status -", data("nodes.json"));
  EXPECT_EQ(bad.status, 3);
  EXPECT_EQ(bad.err,
            "telvor-nodes: standard input: typeMismatch at $[0]: Invalid number of keys found, expected one.\n");
}

TEST_F(TelvorNodes, AFailedConversionWritesNothing) {
  const auto r = run("convert '" + data("missing_https.json") + "' -o '" + scratch("out.plist") + "'");
  EXPECT_EQ(r.status, 3);
  EXPECT_FALSE(fs::exists(scratch("out.plist")));
}

TEST_F(TelvorNodes, CheckReportsEachProblem) {
  auto r = run("check '" + data("problems.json") + "'");
  EXPECT_EQ(r.status, 1);
  for (const char* code : {"Too long: aetitle-too-long", "Too long: port-invalid", "Too long: address-empty",
                           "Too long: wado-url-missing", "Fine: ok"})
    EXPECT_NE(r.out.find(code), std::string::npos) << code << "\n" << r.out;
  r = run("check '" + data("nodes.json") + "'");
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST_F(TelvorNodes, StandardOutputThatFailsEndsWithAnError) {
  const std::string commands[] = {"list", "check '" + data("nodes.json") + "'", "convert '" + data("nodes.json") + "'",
                                  "--version"};
  for (const auto& args : commands) {
    const auto r = run(args, "/dev/null", "/dev/full");
    EXPECT_EQ(r.status, 4) << args;
    EXPECT_EQ(r.err, "telvor-nodes: standard output: No space left on device\n") << args;
  }
}

mode_t modeOf(const std::string& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  return status.st_mode & 07777;
}

TEST_F(TelvorNodes, ConvertSavesPrivatelyAndReplacesLinksOnlyWhenAsked) {
  const auto out = scratch("nodes.plist"), link = scratch("link.plist");
  auto r = run("convert '" + data("nodes.json") + "' -o '" + out + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(modeOf(out), 0600u);
  ::chmod(out.c_str(), 0640);
  fs::create_symlink("nodes.plist", link);
  const std::string before = slurp(out);

  r = run("convert --type node '" + data("unnamed.json") + "' --to json -o '" + link + "'");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "telvor-nodes: " + link +
                       ": is a symbolic link; refusing to replace it (--follow-symlinks replaces the file it points to)\n");
  EXPECT_EQ(slurp(out), before);

  r = run("convert --follow-symlinks '" + data("unnamed.json") + "' --to json -o '" + link + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(slurp(out).rfind("{\n  \"aetitle\": \"A\"", 0), 0u);
  EXPECT_EQ(modeOf(out), 0640u);
}

// One node as JSON, with `name` and `wadoUrl` spliced in raw (JSON escapes allowed).
std::string nodeJson(const std::string& name, const std::string& aetitle, const std::string& wadoUrl) {
  return R"({"aetitle": ")" + aetitle + R"(", "name": ")" + name +
         R"(", "address": "127.0.0.1", "port": "9", "transferSyntax": 2, "retrieveMode": 0, "isDicomNode": true,
            "wadoSettings": {"url": ")" + wadoUrl + R"(", "retrieveSyntax": 0, "https": true}})";
}

TEST_F(TelvorNodes, CatalogueTextIsEscapedInEveryCommand) {
  const auto catalogue = scratch("hostile.json");
  std::ofstream(catalogue) << "[" << nodeJson(R"(Evil\u001b]0;owned\u0007\u0000x\u202e)", R"(A\u001b[2J)",
                                              "https://user:secret@wado.example.org/wado")
                           << "]";
  const std::string escapedName = R"(Evil\x1b]0;owned\x07\x00x\u202e)";
  struct Command {
    std::string args;
    std::vector<std::string> shown;
  };
  const Command commands[] = {
      {"list '" + catalogue + "'", {escapedName, R"(A\x1b[2J)", "https://user:***@wado.example.org/wado"}},
      {"check '" + catalogue + "'", {escapedName + ": aetitle-invalid-character: AE title \"A\\x1b[2J\""}},
      {"echo --timeout 2 '" + catalogue + "'", {escapedName + ": unknown: AE title \"A\\x1b[2J\""}},
  };
  for (const auto& c : commands) {
    const auto r = run(c.args);
    if (r.err.find("needs the DCMTK companion") != std::string::npos) continue;
    for (const char byte : r.out + r.err)
      EXPECT_TRUE(byte == '\n' || (static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7f))
          << c.args << ": raw byte " << static_cast<int>(byte) << " in\n" << r.out << r.err;
    for (const auto& text : c.shown) EXPECT_NE(r.out.find(text), std::string::npos) << c.args << ": " << text << "\n" << r.out;
    EXPECT_EQ((r.out + r.err).find("secret"), std::string::npos) << c.args;
  }
}

TEST_F(TelvorNodes, OneHugeNameKeepsTheListBounded) {
  const auto catalogue = scratch("huge.json");
  std::ofstream(catalogue) << "[" << nodeJson(std::string(10'000'000, 'N'), "HUGE", "https://h/w") << ","
                           << nodeJson("Small", "SMALL", "https://h/w") << "]";
  const auto r = run("list '" + catalogue + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) EXPECT_LT(line.size(), 250u) << line.substr(0, 300);
  EXPECT_EQ(count, 3);
  EXPECT_NE(r.out.find(std::string(39, 'N') + "…"), std::string::npos);
}


// A binary property list is one by its signature, whatever its name: every command reads it.
TEST_F(TelvorNodes, ABinaryPropertyListNamedJsonIsReadAlikeByEveryCommand) {
  const auto file = scratch("nodes.json");
  ASSERT_EQ(run("convert --binary '" + data("nodes.json") + "' -o '" + scratch("bin.plist") + "'").status, 0);
  fs::copy_file(scratch("bin.plist"), file);
  const struct {
    const char* name;
    std::string args;
    int status;
  } cases[] = {
      {"list", "list '" + file + "'", 0},
      {"show", "show '" + file + "' --index 1", 0},
      {"convert", "convert '" + file + "' --to json", 0},
      {"convertFromStandardInput", "convert - --to json", 0},
      {"set", "set '" + file + "' --index 1 --port 1234", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = run(c.args, file);
    EXPECT_EQ(r.status, c.status) << r.err;
  }
  EXPECT_TRUE(slurp(file).starts_with("bplist")) << "an edit keeps the file's format";
  const auto check = run("check '" + file + "'");
  EXPECT_LE(check.status, 1) << check.err;  // an answer, not an unusable input
}

}  // namespace
