/*
 * Tests the update path end to end. The minisign tool signs in a temporary folder made per test,
 * and the signatures are read and checked against the exact bytes, the key and the trusted
 * comment. Versions are compared by semantic-version rules, and trusted comments must name the
 * offered version and this platform. The manifest reader picks this platform's entry, and an
 * Updater refuses to check or install without a usable key or an https address. The Signed
 * fixtures run the minisign and base64 commands, so both must be on the path.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/minisign.hpp"
#include "platform/update_manifest.hpp"
#include "platform/updater.hpp"

namespace qf::platform {
namespace {

namespace fs = std::filesystem;

// Returns the whole file as raw bytes; binary mode keeps line endings as they are.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  // The ofstream is a temporary, so it is flushed and closed at the end of this statement, before
  // any command reads the file.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Keys and signatures made with Debian's minisign in a folder of the test's own.
class Signed : public ::testing::Test {
 protected:
  // mkdtemp rewrites the XXXXXX in place, so name then holds the path of the folder it made. A
  // failed ASSERT here stops the test before it runs.
  void SetUp() override {
    char name[] = "/tmp/qf-updater-test-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
    // A second key lets tests show that a signature is refused under a key that did not make it.
    make_key("right");
    make_key("other");
  }
  void TearDown() override { fs::remove_all(dir_); }

  void make_key(const std::string& name) {
    // -W leaves the secret key without a password so the command needs no input, and -f lets it
    // overwrite.
    auto command = "minisign -G -W -f -p " + (dir_ / (name + ".pub")).string() + " -s " +
                   (dir_ / (name + ".key")).string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "minisign is needed (scripts/install-deps.sh --test)";
  }
  // Each call writes the bytes to the same "file" and returns the "file.minisig" that minisign -S
  // writes beside it. -l asks for the legacy algorithm, which signs the bytes themselves rather
  // than their hash, and -t sets the trusted comment.
  std::string sign(const std::string& key, const std::string& bytes, const std::string& comment, bool legacy = false) {
    write_file(dir_ / "file", bytes);
    auto command = "minisign -S " + std::string(legacy ? "-l " : "") + "-s " + (dir_ / (key + ".key")).string() +
                   " -m " + (dir_ / "file").string() + " -t '" + comment + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return read_file(dir_ / "file.minisig");
  }
  // Parses the text of the .pub file, the same form public_key_from_text reads elsewhere.
  minisign::PublicKey key(const std::string& name) { return *minisign::public_key_from_text(read_file(dir_ / (name + ".pub"))); }

  fs::path dir_;
};

TEST_F(Signed, VerifiesTheExactBytesTheKeyAndTheTrustedComment) {
  // Each change below gives its own error text: one byte altered in the middle, one byte appended,
  // the other key, or a trusted comment altered after signing.
  const std::string package(300000, 'q');
  auto signature = minisign::signature_from_text(sign("right", package, "version:1.0.0 platform:linux-x86_64"));
  ASSERT_TRUE(signature.has_value()) << signature.error();
  auto comment = minisign::verify_bytes(key("right"), *signature, package);
  ASSERT_TRUE(comment.has_value()) << comment.error();
  EXPECT_EQ(*comment, "version:1.0.0 platform:linux-x86_64");

  std::string changed = package;
  changed[150000] = 'r';
  EXPECT_EQ(minisign::verify_bytes(key("right"), *signature, changed).error(),
            "the update's signature does not match the downloaded package");
  EXPECT_EQ(minisign::verify_bytes(key("right"), *signature, package + "x").error(),
            "the update's signature does not match the downloaded package");
  EXPECT_EQ(minisign::verify_bytes(key("other"), *signature, package).error(),
            "the update's signature was made with another key");

  // Only the comment changes while the package's signature stays valid. The refusal therefore
  // comes from the second signature, which covers the comment.
  auto forged = *signature;
  forged.trusted_comment = "version:9.9.9 platform:linux-x86_64";
  EXPECT_EQ(minisign::verify_bytes(key("right"), forged, package).error(),
            "the update's signature does not cover its trusted comment");
}

// Without -l, minisign makes a prehashed signature. That kind is verified here through an open
// file descriptor instead of bytes in memory.
TEST_F(Signed, ReadsTheLegacyAlgorithmAndAFileDescriptor) {
  const std::string package = "a small package\n";
  auto legacy = minisign::signature_from_text(sign("right", package, "version:1.0.0 platform:linux-x86_64", true));
  ASSERT_TRUE(legacy.has_value());
  EXPECT_FALSE(legacy->prehashed);
  EXPECT_TRUE(minisign::verify_bytes(key("right"), *legacy, package).has_value());

  auto prehashed = minisign::signature_from_text(sign("right", package, "c"));
  write_file(dir_ / "on-disk", package);
  int fd = ::open((dir_ / "on-disk").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(minisign::verify_fd(key("right"), *prehashed, fd).has_value());
  ::close(fd);
}

TEST_F(Signed, KeysAsTheBuildSettingHoldsThem) {
  // The build setting is the base64 text of the whole key file (152 characters for minisign's).
  std::string file = read_file(dir_ / "right.pub");
  // -w0 keeps the base64 on one line with no wrapping, the form the setting holds.
  std::string command = "base64 -w0 " + (dir_ / "right.pub").string() + " > " + (dir_ / "b64").string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string base64 = read_file(dir_ / "b64");
  EXPECT_EQ(base64.size(), 152u);
  auto parsed = minisign::public_key_from_file_base64(base64);
  ASSERT_TRUE(parsed.has_value());
  // The key read from the base64 setting must equal the key read from the plain file.
  EXPECT_EQ(parsed->key, key("right").key);

  struct Case {
    const char* what;
    std::string setting;
    std::string error;
  };
  // An empty setting has a message of its own. Every other unusable setting gives the same
  // message.
  const Case cases[] = {
      {"none (the release default)", "", "this build has no update public key"},
      {"not base64", "%%%%", "the update public key is not a minisign public key"},
      {"base64 of something else", "aGVsbG8gd29ybGQK", "the update public key is not a minisign public key"},
      {"cut short", base64.substr(0, 100), "the update public key is not a minisign public key"},
  };
  for (const auto& c : cases) EXPECT_EQ(minisign::public_key_from_file_base64(c.setting).error(), c.error) << c.what;
}

TEST(UpdateSignatureText, MalformedSignaturesAreRefused) {
  // These are refused in turn: empty text, a second line that is not base64, a single line, and
  // text that stops after the trusted comment line.
  for (const char* text : {"", "untrusted comment: x\nnot base64!\ntrusted comment: y\nAAAA\n",
                           "just one line", "untrusted comment: x\nRUQ=\ntrusted comment: y\n"}) {
    EXPECT_FALSE(minisign::signature_from_text(text).has_value()) << text;
  }
}

// An order is compared by sign only. Numbers compare as numbers (0.10.0 above 0.9.9), and a
// pre-release sorts below its release. Numeric identifiers compare numerically (beta.2 below
// beta.10) and sort below letters (1 below beta), while build metadata is ignored. Anything
// outside the grammar gives nullopt. This includes two parts, a leading v, leading zeros, empty
// text, empty identifiers, other characters and a trailing newline.
TEST(UpdateVersions, OnlyStrictlyNewerCounts) {
  struct Case {
    const char* a;
    const char* b;
    std::optional<int> order;
  };
  const Case cases[] = {
      {"0.2.7", "0.2.6", 1},       {"0.2.6", "0.2.6", 0},          {"0.2.5", "0.2.6", -1},
      {"0.10.0", "0.9.9", 1},      {"1.0.0", "0.99.99", 1},        {"0.3.0-beta.1", "0.3.0", -1},
      {"0.3.0-beta.2", "0.3.0-beta.10", -1}, {"0.3.0-1", "0.3.0-beta", -1}, {"0.3.0+build.5", "0.3.0", 0},
      {"0.3", "0.2.6", std::nullopt}, {"v0.3.0", "0.2.6", std::nullopt}, {"0.03.0", "0.2.6", std::nullopt},
      {"", "0.2.6", std::nullopt},
      // Only the semantic-version grammar: identifiers of letters, digits and "-", none empty.
      {"0.2.9-rc-1.x", "0.2.6", 1}, {"0.2.9+build-7.a", "0.2.6", 1},
      {"0.2.9-\u202Eexe.fdp", "0.2.6", std::nullopt}, {"0.2.9-\xe2\x80\xae" "exe.fdp", "0.2.6", std::nullopt},
      {"0.2.9-a b", "0.2.6", std::nullopt}, {"0.2.9-a_b", "0.2.6", std::nullopt}, {"0.2.9-a..b", "0.2.6", std::nullopt},
      {"0.2.9-", "0.2.6", std::nullopt}, {"0.2.9-01", "0.2.6", std::nullopt}, {"0.2.9+", "0.2.6", std::nullopt},
      {"0.2.9+a/b", "0.2.6", std::nullopt}, {"0.2.9+a+b", "0.2.6", std::nullopt}, {"0.2.9\n", "0.2.6", std::nullopt},
  };
  for (const auto& c : cases) {
    auto order = compare_versions(c.a, c.b);
    // Folds any negative or positive result to -1 or 1, so compare_versions may return any
    // magnitude.
    if (order) *order = *order < 0 ? -1 : *order > 0 ? 1 : 0;
    EXPECT_EQ(order, c.order) << c.a << " vs " << c.b;
  }
}

TEST(UpdateTrustedComment, NamesTheOfferedVersionAndThisPlatform) {
  struct Case {
    const char* comment;
    bool accepted;
  };
  // Other fields may come before the two, but both must be present and match. A second version
  // field is refused even when the first one matches.
  const Case cases[] = {
      {"version:0.2.9 platform:linux-x86_64", true},
      {"timestamp:1765000000 file:pkg version:0.2.9 platform:linux-x86_64", true},
      {"version:0.2.8 platform:linux-x86_64", false},
      {"version:0.2.9 platform:linux-aarch64", false},
      {"version:0.2.9", false},
      {"platform:linux-x86_64", false},
      {"version:0.2.9 platform:linux-x86_64 version:0.2.5", false},
      {"timestamp:1765000000 file:pkg", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(trusted_comment_names(c.comment, "0.2.9", "linux-x86_64"), c.accepted) << c.comment;
}

TEST(UpdateManifest, ReadsOurPlatformsEntry) {
  // Only the entry for the platform asked for is read; the empty windows-x86_64 entry is never
  // inspected. pub_date is read into date.
  auto offer = parse_update_manifest(
      R"({"version":"0.2.9","notes":"Faster.","pub_date":"2026-12-01T09:00:00Z",
          "platforms":{"linux-x86_64":{"url":"https://u.example/p","signature":"sig"},"windows-x86_64":{}}})",
      "linux-x86_64");
  ASSERT_TRUE(offer.has_value());
  EXPECT_EQ(offer->version, "0.2.9");
  EXPECT_EQ(offer->notes, "Faster.");
  EXPECT_EQ(offer->date, "2026-12-01T09:00:00Z");
  EXPECT_EQ(offer->url, "https://u.example/p");

  // Members this program ignores never fail the manifest, however odd their numbers.
  auto odd = parse_update_manifest(
      R"({"version":"0.2.9","size":1e999,"notes":"a\ud800b","platforms":{"linux-x86_64":{"url":"https://u.example/p","signature":"sig"}}})",
      "linux-x86_64");
  ASSERT_TRUE(odd.has_value()) << odd.error();
  EXPECT_EQ(odd->notes, "a\xef\xbf\xbd" "b");

  // A missing entry names the platform. Every other failure shares one message, including an entry
  // without a signature, a version outside the grammar, and a member named twice.
  EXPECT_EQ(parse_update_manifest(R"({"version":"0.2.9","platforms":{}})", "linux-x86_64").error(),
            "The update manifest offers no package for linux-x86_64.");
  for (const char* text : {"", "[]", R"({"version":"next","platforms":{}})",
                           R"({"version":"0.2.9","platforms":{"linux-x86_64":{"url":"https://u"}}})",
                           // A spoofed version never reaches the banner; a member named twice is no answer.
                           R"({"version":"0.2.9-\u202Eexe.fdp","platforms":{"linux-x86_64":{"url":"https://u","signature":"s"}}})",
                           R"({"version":"0.2.7","version":"0.2.9","platforms":{"linux-x86_64":{"url":"https://u","signature":"s"}}})",
                           R"({"version":"0.2.9","platforms":{"linux-x86_64":{"url":"https://u","url":"https://v","signature":"s"}}})"})
    EXPECT_EQ(parse_update_manifest(text, "linux-x86_64").error(), "The update manifest is not in the expected form.")
        << text;
}

// Without a usable key nothing is ever offered or installed, and no request is made: the manifest
// address here would refuse the connection, which would read differently.
TEST(Updater, WithoutAUsableKeyNothingIsOfferedOrInstalled) {
  // For both settings, the error from download_and_install is exactly the key reader's own error
  // with a period added.
  for (const char* key : {"", "bm90IGEga2V5"}) {
    Updater updater({.manifest_url = "https://127.0.0.1:9/writer/latest.json", .public_key = key,
                     .platform = "linux-x86_64", .current_version = "0.2.6"},
                    "/nonexistent/quillframe-writer");
    auto checked = updater.check();
    ASSERT_FALSE(checked.has_value());
    EXPECT_TRUE(checked.error().starts_with("Updates cannot be verified: ")) << checked.error();
    EXPECT_NE(checked.error().find("public key"), std::string::npos);
    EXPECT_EQ(updater.download_and_install(1, {}).error(), "Updates cannot be verified: " +
              minisign::public_key_from_file_base64(key).error() + ".");
  }
}

// The key is valid here, so the refusal comes from the address's scheme alone. install then finds
// nothing downloaded.
TEST_F(Signed, AnAddressThatIsNotHttpsIsNeverRequested) {
  std::string command = "base64 -w0 " + (dir_ / "right.pub").string() + " > " + (dir_ / "b64").string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  Updater updater({.manifest_url = "http://127.0.0.1:9/writer/latest.json", .public_key = read_file(dir_ / "b64"),
                   .platform = "linux-x86_64", .current_version = "0.2.6"},
                  dir_ / "quillframe-writer");
  EXPECT_EQ(updater.check().error(), "The update address is not https; it was refused.");
  EXPECT_EQ(updater.install(1).error(), "That update has not been downloaded.");
}

}  // namespace
}  // namespace qf::platform
