#!/bin/sh
# Makes the certificates that the loopback HTTPS gateway of the tests presents. Run it in this
# folder; it replaces every file it makes. The authority's key is thrown away, so a new
# certificate means running the whole script again.
#   ca.pem                     the test authority the client is told to trust
#   server.pem, server.key     "localhost" and 127.0.0.1, signed by the test authority
#   untrusted.pem, .key        "localhost" and 127.0.0.1, self-signed: no client trusts it
#   wronghost.pem, .key        "example.invalid" only, signed by the test authority
set -eu
cd "$(dirname "$0")"
days=36500
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days "$days" \
    -keyout "$work/ca.key" -out ca.pem -subj "/CN=Duepost Test CA" \
    -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign"

# signed NAME SUBJECT-CN SUBJECT-ALT-NAMES SERIAL
signed() {
    openssl req -newkey rsa:2048 -nodes -sha256 -keyout "$1.key" -out "$work/$1.csr" \
        -subj "/CN=$2"
    printf '%s\n' "subjectAltName=$3" "basicConstraints=critical,CA:FALSE" \
        "keyUsage=critical,digitalSignature,keyEncipherment" "extendedKeyUsage=serverAuth" \
        > "$work/$1.ext"
    openssl x509 -req -sha256 -days "$days" -in "$work/$1.csr" -CA ca.pem \
        -CAkey "$work/ca.key" -set_serial "$4" -extfile "$work/$1.ext" -out "$1.pem"
}
signed server localhost "DNS:localhost,IP:127.0.0.1" 1001
signed wronghost example.invalid "DNS:example.invalid" 1002

openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days "$days" \
    -keyout untrusted.key -out untrusted.pem -subj "/CN=localhost" \
    -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
    -addext "basicConstraints=critical,CA:FALSE" \
    -addext "extendedKeyUsage=serverAuth"
