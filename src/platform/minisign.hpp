#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

// Minisign signatures checked with libsodium: the public key file and the signature file in their text
// forms, the "ED" (Ed25519 over the BLAKE2b-512 of the file) and legacy "Ed" algorithms, and the global
// signature over the trusted comment. Every refusal's text names the signature, so callers can tell a
// package that failed verification from one that failed to arrive.
namespace qf::platform::minisign {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = true;  // "ED"; false for the legacy "Ed"
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// The key as the build setting holds it: the base64 text of a whole minisign public key file.
std::expected<PublicKey, std::string> public_key_from_file_base64(std::string_view base64_of_file);
// The key file's own text ("untrusted comment: ...\nRW...\n") or just its base64 key line.
std::expected<PublicKey, std::string> public_key_from_text(std::string_view text);
// The text of a ".minisig" file.
std::expected<Signature, std::string> signature_from_text(std::string_view text);

// Checks the key id, the signature over the file whose bytes `read` hands out in order (it fills the
// buffer and answers the count, 0 at the end, or an error), and the global signature over the
// trusted comment. Answers the trusted comment.
using ReadChunk = std::expected<std::size_t, std::string> (*)(void* context, std::uint8_t* buffer, std::size_t size);
std::expected<std::string, std::string> verify_stream(const PublicKey& key, const Signature& signature,
                                                      ReadChunk read, void* context);
// The same over bytes in memory.
std::expected<std::string, std::string> verify_bytes(const PublicKey& key, const Signature& signature,
                                                     std::string_view bytes);
// The same over an open file descriptor, read from offset 0 to its end.
std::expected<std::string, std::string> verify_fd(const PublicKey& key, const Signature& signature, int fd);

}  // namespace qf::platform::minisign
