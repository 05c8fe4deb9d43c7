#!/usr/bin/env bash
# Makes what the test build's updater trusts, once per build folder (never committed):
#   ca.pem                        a CA made here, the only one the test build trusts
#   server-key.pem server.pem     the fake update server's certificate for 127.0.0.1 and localhost
#   update.pub update.key         a minisign key pair (no password) that signs the test packages
#   port                          the loopback port of the fake server, fixed per worktree
# Usage: tools/fake-update-server/make-fixtures.sh DIR
set -euo pipefail
dir=${1:?usage: $0 DIR}
mkdir -p "$dir"
cd "$dir"
if [ ! -s ca.pem ] || [ ! -s server.pem ]; then
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 3650 \
    -subj "/CN=QuillFrame test update CA" -keyout ca-key.pem -out ca.pem 2>/dev/null
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=localhost" \
    -keyout server-key.pem -out server.csr 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > server.ext
  openssl x509 -req -in server.csr -CA ca.pem -CAkey ca-key.pem -CAcreateserial -days 3650 \
    -extfile server.ext -out server.pem 2>/dev/null
  rm -f server.csr server.ext ca.srl
fi
if [ ! -s update.pub ] || [ ! -s update.key ]; then
  rm -f update.pub update.key
  minisign -G -W -p update.pub -s update.key >/dev/null
fi
if [ ! -s port ]; then
  # Several worktrees may run their suites at once: each gets its own port.
  sum=$(printf '%s' "$PWD" | cksum | cut -d' ' -f1)
  echo $((20000 + sum % 20000)) > port
fi
