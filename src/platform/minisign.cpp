/*
 * Parses minisign public keys and signatures from their text forms and verifies a package against
 * them with libsodium's Ed25519. A verify call checks the key id first. It then checks the
 * signature over the package: over its BLAKE2b-512 hash for "ED", or over the raw bytes for "Ed".
 * Last, it checks the global signature over the signature plus the trusted comment. verify_fd
 * feeds verify_stream through pread, and verify_stream hands unhashed signatures to verify_bytes.
 */
#include "platform/minisign.hpp"

#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace qf::platform::minisign {
namespace {

bool sodium_ready() {
  // A function-local static, so sodium_init runs once even when first calls come at the same time.
  // It answers 1 when libsodium is already initialised, which also counts as ready.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::expected<std::vector<std::uint8_t>, std::string> from_base64(std::string_view text, std::size_t max) {
  // One byte of room past max. Decoding fails when the data does not fit, and callers still check
  // the exact length, since shorter input decodes fine.
  std::vector<std::uint8_t> out(max + 1);
  std::size_t length = 0;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::unexpected(std::string("not valid base64"));
  out.resize(length);
  return out;
}

// The lines of a minisign file, without their line ends.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Accepts CRLF files by dropping a trailing carriage return. A text that ends in a line end
    // yields no empty last line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

constexpr std::string_view untrusted_prefix = "untrusted comment:";
constexpr std::string_view trusted_prefix = "trusted comment: ";

}  // namespace

std::expected<PublicKey, std::string> public_key_from_text(std::string_view text) {
  if (!sodium_ready()) return std::unexpected(std::string("the signature library could not start"));
  auto lines = lines_of(text);
  std::string_view key_line;
  // Accepts either the two-line key file, whose second line is the key, or a lone base64 line.
  // Anything else, including empty text, is refused.
  if (lines.size() >= 2 && lines[0].starts_with(untrusted_prefix)) key_line = lines[1];
  else if (lines.size() == 1) key_line = lines[0];
  else return std::unexpected(std::string("the update public key is not a minisign public key"));
  auto bytes = from_base64(key_line, 42);
  // A key decodes to 42 bytes: the "Ed" algorithm tag, an 8-byte key id at offset 2 and the
  // 32-byte Ed25519 key at offset 10.
  if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd')
    return std::unexpected(std::string("the update public key is not a minisign public key"));
  PublicKey key;
  std::memcpy(key.key_id.data(), bytes->data() + 2, 8);
  std::memcpy(key.key.data(), bytes->data() + 10, 32);
  return key;
}

std::expected<PublicKey, std::string> public_key_from_file_base64(std::string_view base64_of_file) {
  if (base64_of_file.empty()) return std::unexpected(std::string("this build has no update public key"));
  if (!sodium_ready()) return std::unexpected(std::string("the signature library could not start"));
  // The setting holds the whole file in base64, so it is first decoded (up to 4096 bytes) back
  // into the file's text.
  auto file = from_base64(base64_of_file, 4096);
  if (!file) return std::unexpected(std::string("the update public key is not a minisign public key"));
  return public_key_from_text(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
}

std::expected<Signature, std::string> signature_from_text(std::string_view text) {
  if (!sodium_ready()) return std::unexpected(std::string("the signature library could not start"));
  const std::string malformed = "the update's signature is not a minisign signature";
  auto lines = lines_of(text);
  // Requires this layout: untrusted comment, signature line, trusted comment, global signature
  // line. Any lines after the fourth are ignored.
  if (lines.size() < 4 || !lines[0].starts_with(untrusted_prefix) || !lines[2].starts_with(trusted_prefix))
    return std::unexpected(malformed);
  auto sig = from_base64(lines[1], 74);
  auto global = from_base64(lines[3], 64);
  if (!sig || sig->size() != 74 || !global || global->size() != 64) return std::unexpected(malformed);
  Signature out;
  // The 74-byte signature line is a 2-byte algorithm tag, the 8-byte key id and the 64-byte
  // signature; the tag selects prehashed "ED" or legacy "Ed".
  if ((*sig)[0] == 'E' && (*sig)[1] == 'D') out.prehashed = true;
  else if ((*sig)[0] == 'E' && (*sig)[1] == 'd') out.prehashed = false;
  else return std::unexpected(std::string("the update's signature uses an algorithm this program does not know"));
  std::memcpy(out.key_id.data(), sig->data() + 2, 8);
  std::memcpy(out.signature.data(), sig->data() + 10, 64);
  out.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
  std::memcpy(out.global_signature.data(), global->data(), 64);
  return out;
}

namespace {

std::expected<std::string, std::string> check_comment(const PublicKey& key, const Signature& signature) {
  // The global signature covers the 64 signature bytes followed by the trusted comment, which ties
  // the comment to this signature.
  std::vector<std::uint8_t> message(signature.signature.begin(), signature.signature.end());
  message.insert(message.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), message.data(), message.size(),
                                  key.key.data()) != 0)
    return std::unexpected(std::string("the update's signature does not cover its trusted comment"));
  return signature.trusted_comment;
}

std::expected<void, std::string> check_key_id(const PublicKey& key, const Signature& signature) {
  if (!sodium_ready()) return std::unexpected(std::string("the signature library could not start"));
  // Refused before any signature work, so a file signed with another key gets its own message.
  if (key.key_id != signature.key_id)
    return std::unexpected(std::string("the update's signature was made with another key"));
  return {};
}

const std::string mismatch = "the update's signature does not match the downloaded package";

}  // namespace

std::expected<std::string, std::string> verify_stream(const PublicKey& key, const Signature& signature,
                                                      ReadChunk read, void* context) {
  if (auto id = check_key_id(key, signature); !id) return std::unexpected(id.error());
  // Legacy signatures cover the raw file, so the whole stream is gathered in memory and passed to
  // verify_bytes, which checks the key id again.
  if (!signature.prehashed) {
    std::string whole;
    std::vector<std::uint8_t> buffer(1 << 20);
    for (;;) {
      auto got = read(context, buffer.data(), buffer.size());
      if (!got) return std::unexpected(got.error());
      if (*got == 0) break;
      whole.append(reinterpret_cast<const char*>(buffer.data()), *got);
    }
    return verify_bytes(key, signature, whole);
  }
  // "ED" signs the 64-byte BLAKE2b hash of the file, so the file is hashed in 1 MiB chunks and
  // never held whole.
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::vector<std::uint8_t> buffer(1 << 20);
  for (;;) {
    auto got = read(context, buffer.data(), buffer.size());
    if (!got) return std::unexpected(got.error());
    if (*got == 0) break;
    crypto_generichash_update(&state, buffer.data(), *got);
  }
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
  crypto_generichash_final(&state, hash.data(), hash.size());
  if (crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(), key.key.data()) != 0)
    return std::unexpected(mismatch);
  return check_comment(key, signature);
}

std::expected<std::string, std::string> verify_bytes(const PublicKey& key, const Signature& signature,
                                                     std::string_view bytes) {
  if (auto id = check_key_id(key, signature); !id) return std::unexpected(id.error());
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  int verified;
  if (signature.prehashed) {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash(hash.data(), hash.size(), data, bytes.size(), nullptr, 0);
    verified = crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(), key.key.data());
  } else {
    verified = crypto_sign_verify_detached(signature.signature.data(), data, bytes.size(), key.key.data());
  }
  if (verified != 0) return std::unexpected(mismatch);
  return check_comment(key, signature);
}

std::expected<std::string, std::string> verify_fd(const PublicKey& key, const Signature& signature, int fd) {
  struct Reader {
    int fd;
    off_t offset = 0;
  } reader{fd};
  return verify_stream(
      key, signature,
      +[](void* context, std::uint8_t* buffer, std::size_t size) -> std::expected<std::size_t, std::string> {
        auto* r = static_cast<Reader*>(context);
        for (;;) {
          // pread at the reader's own offset starts at 0 whatever the descriptor's position, and
          // leaves that position untouched; EINTR retries.
          ssize_t got = ::pread(r->fd, buffer, size, r->offset);
          if (got < 0 && errno == EINTR) continue;
          if (got < 0) return std::unexpected(std::string("the downloaded package could not be read back: ") +
                                              std::strerror(errno));
          r->offset += got;
          return static_cast<std::size_t>(got);
        }
      },
      &reader);
}

}  // namespace qf::platform::minisign
