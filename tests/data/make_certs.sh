#!/bin/sh
# Makes the certificates that the loopback HTTPS gateway of the tests presents. Run it in this
# folder; it replaces every file it makes. The authority's key is thrown away, so a new
# certificate means running the whole script again. They are valid from 2000 to 2100, so a
# test machine's clock, wherever it is set, falls inside.
#   ca.pem                     the test authority the client is told to trust
#   server.pem, server.key     "localhost" and 127.0.0.1, signed by the test authority
#   untrusted.pem, .key        "localhost" and 127.0.0.1, self-signed: no client trusts it
#   wronghost.pem, .key        "example.invalid" only, signed by the test authority
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

touch "$work/index.txt"
echo 1000 > "$work/serial"
cat > "$work/ca.cnf" <<CNF
[ca]
default_ca = test
[test]
database = $work/index.txt
new_certs_dir = $work
serial = $work/serial
default_md = sha256
policy = any
unique_subject = no
[any]
commonName = supplied
CNF

# issue NAME SUBJECT-CN EXTENSIONS SIGNER: SIGNER "self" signs with the certificate's own key.
issue() {
    openssl req -new -newkey rsa:2048 -nodes -keyout "$work/$1.key" -out "$work/$1.csr" \
        -subj "/CN=$2"
    printf '%s\n' $3 > "$work/$1.ext"
    if [ "$4" = self ]; then
        signer="-selfsign -keyfile $work/$1.key"
    else
        signer="-cert $4.pem -keyfile $work/$4.key"
    fi
    # shellcheck disable=SC2086
    openssl ca -batch -notext -config "$work/ca.cnf" $signer -in "$work/$1.csr" \
        -startdate 20000101000000Z -enddate 21000101000000Z -extfile "$work/$1.ext" \
        -out "$1.pem"
}

leaf="basicConstraints=critical,CA:FALSE keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth"
issue ca "Duepost Test CA" "basicConstraints=critical,CA:TRUE keyUsage=critical,keyCertSign,cRLSign" self
issue server localhost "subjectAltName=DNS:localhost,IP:127.0.0.1 $leaf" ca
issue wronghost example.invalid "subjectAltName=DNS:example.invalid $leaf" ca
issue untrusted localhost "subjectAltName=DNS:localhost,IP:127.0.0.1 $leaf" self
for name in server wronghost untrusted; do
    cp "$work/$name.key" "$name.key"
done
chmod 644 ./*.key
