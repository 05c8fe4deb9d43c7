#!/usr/bin/env bash
# Builds the page, then the native program with the page embedded.
#   scripts/build.sh release   -> build/release  (what writers run)
#   scripts/build.sh test      -> build/test     (test hooks on: automation, scripted dialogs, test services)
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
case "$kind" in
  release) flags=(-DCMAKE_BUILD_TYPE=Release -DQF_TEST_HOOKS=OFF) ;;
  test)    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQF_TEST_HOOKS=ON -DQF_BUILD_TESTS=ON) ;;
  *) echo "usage: $0 release|test" >&2; exit 2 ;;
esac
# The maker's web site is one build-time setting for both halves: QF_SITE_BASE_URL when set, else the
# default in config/build_defaults.json. The page build reads it from the environment (vite.config.ts).
site=${QF_SITE_BASE_URL:-$(node -p 'require("./config/build_defaults.json").siteBaseUrl')}
# Updates: the manifest address is QF_UPDATE_MANIFEST_URL when set, else the default in
# config/build_defaults.json; a release build has no key (nothing installs until the maker provides one)
# and no extra CA. The test build trusts the fake update server's CA, points at the server on loopback and
# verifies with a test key, all made by make-fixtures.sh in the build folder. The page (shared by both
# builds) names the release address's host either way.
update_url=${QF_UPDATE_MANIFEST_URL:-$(node -p 'require("./config/build_defaults.json").updateManifestUrl')}
page_update_url=$update_url
update_key=""
test_ca=""
api_base=()
if [ "$kind" = test ]; then
  fixtures="$PWD/build/test-fixtures/updates"
  tools/fake-update-server/make-fixtures.sh "$fixtures"
  update_url="https://127.0.0.1:$(cat "$fixtures/port")/writer/latest.json"
  update_key=$(base64 -w0 < "$fixtures/update.pub")
  test_ca="$fixtures/ca.pem"
  # The fake web service (tools/fake-web-service/) on a loopback port of its own, its certificate signed
  # by the same test CA.
  service="$PWD/build/test-fixtures/web-service"
  tools/fake-web-service/make-fixtures.sh "$service" "$fixtures"
  api_base=(-DQF_API_BASE="https://127.0.0.1:$(cat "$service/port")")
fi
QF_SITE_BASE_URL="$site" QF_UPDATE_MANIFEST_URL="$page_update_url" npm run --silent build >/dev/null
cmake -S . -B "build/$kind" "${flags[@]}" -DQF_SITE_BASE_URL="$site" -DQF_UPDATE_MANIFEST_URL="$update_url" \
  -DQF_UPDATE_PUBKEY="$update_key" -DQF_TEST_CA_FILE="$test_ca" "${api_base[@]}" >/dev/null
cmake --build "build/$kind" -j 4
