#pragma once
#include <string>
#include <string_view>

#include "config/csp.hpp"
#include "config/embedded_assets.hpp"
#include "config/prepared_assets.hpp"
#include "platform/app_scheme.hpp"

// Serves the embedded page under the app scheme.
namespace qf::config {

// Percent-decodes `text`; an escape that is not "%" and two hex digits stays as written, and
// bytes that are not UTF-8 become U+FFFD.
std::string percent_decode_lossy(std::string_view text);

// The asset path of a request path: one trailing "/" removed, percent-decoded, an empty path
// becomes "index.html", otherwise one leading "/" removed.
std::string asset_path(std::string_view request_path);

// The asset key of an asset path: the path with one "/" in front when it has none.
std::string asset_key(std::string_view path);

class AssetServer final : public platform::AssetProvider {
 public:
  AssetServer(EmbeddedAssetSet set, CspDirectives csp) : table_(set), csp_(std::move(csp)) {}

  // The asset for `request_path`, else "<path>.html", "<path>/index.html" and "index.html" in
  // turn; HTML answers carry the policy with the page's script hashes. When nothing is found
  // the answer is 404 and the log gets "asset not found: <path>".
  platform::SchemeResponse respond(std::string_view request_path) const override;

  // Decodes the page entry and the files it loads on a thread of their own, so that their first
  // requests are answered without decoding on the window's thread (each prepared content once).
  void prepare_start_up();

  const AssetTable& table() const noexcept { return table_; }

 private:
  AssetTable table_;
  CspDirectives csp_;
  mutable PreparedAssets prepared_;  // thread-safe; taking a content hands it out
};

}  // namespace qf::config
