#!/usr/bin/env bash
# Makes what the fake web service serves, once per build folder (never committed):
#   server-key.pem server.pem     its certificate for 127.0.0.1 and localhost, signed by the test CA
#                                 (CA_DIR/ca.pem, the one CA the test build trusts)
#   stranger-key.pem stranger.pem a certificate for the same names from a CA the test build does not trust
#   port                          the loopback port of the service, fixed per worktree
# Usage: tools/fake-web-service/make-fixtures.sh DIR CA_DIR
set -euo pipefail
dir=${1:?usage: $0 DIR CA_DIR}
ca=$(cd "${2:?usage: $0 DIR CA_DIR}" && pwd)
mkdir -p "$dir"
cd "$dir"
ext='subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n'
if [ ! -s server.pem ] || [ server.pem -ot "$ca/ca.pem" ]; then
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=localhost" \
    -keyout server-key.pem -out server.csr 2>/dev/null
  printf "$ext" > server.ext
  openssl x509 -req -in server.csr -CA "$ca/ca.pem" -CAkey "$ca/ca-key.pem" -CAcreateserial -CAserial ca.srl \
    -days 3650 -extfile server.ext -out server.pem 2>/dev/null
  rm -f server.csr server.ext ca.srl
fi
if [ ! -s stranger.pem ]; then
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 3650 \
    -subj "/CN=Stranger CA" -keyout stranger-ca-key.pem -out stranger-ca.pem 2>/dev/null
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=localhost" \
    -keyout stranger-key.pem -out stranger.csr 2>/dev/null
  printf "$ext" > stranger.ext
  openssl x509 -req -in stranger.csr -CA stranger-ca.pem -CAkey stranger-ca-key.pem -CAcreateserial \
    -CAserial stranger.srl -days 3650 -extfile stranger.ext -out stranger.pem 2>/dev/null
  rm -f stranger.csr stranger.ext stranger.srl stranger-ca-key.pem
fi
if [ ! -s port ]; then
  # Several worktrees may run their suites at once: each gets its own port, apart from the update server's.
  sum=$(printf '%s/web-service' "$PWD" | cksum | cut -d' ' -f1)
  echo $((40000 + sum % 20000)) > port
fi
