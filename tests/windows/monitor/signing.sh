#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Authenticode signing of the Windows programs and the package (scripts/sign-windows.sh) with a
# throw-away certificate made here with openssl (a CA and a code-signing certificate it
# issued, in a password-protected PFX):
#
#   tests/windows/monitor/signing.sh BUILD_DIR
#
# Checked: without a certificate nothing is signed; with one, ver2.exe, ver2.dll,
# ver2-monitor.exe and the MSI each carry a signature that `osslsigncode verify` accepts
# against the CA; a signed file changed afterwards fails verification; a wrong password is an
# error that leaves the file unsigned.
set -euo pipefail
cd "$(dirname "$0")/../../.."
build=$(realpath "${1:?usage: tests/windows/monitor/signing.sh BUILD_DIR}")
tmp=$(mktemp -d "${TMPDIR:-/tmp}/ver2-signing.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "signing.sh: FAILED: $*" >&2
  failures=$((failures + 1))
}

# The throw-away CA and code-signing certificate.
cd "$tmp"
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 \
  -subj "/CN=Ver2 test CA" -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout sign.key -out sign.csr -subj "/CN=Ver2 test signer" 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >ext.cnf
openssl x509 -req -in sign.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out sign.pem -days 2 \
  -extfile ext.cnf 2>/dev/null
echo "throw-away $RANDOM$RANDOM" >password
openssl pkcs12 -export -inkey sign.key -in sign.pem -certfile ca.pem -out sign.pfx \
  -passout file:password 2>/dev/null
cd - >/dev/null

msi=$(ls "$build"/msi/Ver2-*.msi | head -n 1)
files=("$build/bin/ver2.exe" "$build/bin/ver2.dll" "$build/bin/ver2-monitor.exe" "$msi")
mkdir "$tmp/files"
for f in "${files[@]}"; do cp "$f" "$tmp/files/"; done
signed=("$tmp"/files/*)

# Unsigned is the default: no settings, no signature.
env -u VER2_SIGN_PFX -u VER2_SIGN_PKCS11_MODULE scripts/sign-windows.sh "${signed[@]}"
for f in "${signed[@]}"; do
  osslsigncode verify -CAfile "$tmp/ca.pem" -in "$f" >/dev/null 2>&1 &&
    fail "$(basename "$f") is signed without a certificate"
done

# A wrong password: an error, the file unchanged.
echo wrong >"$tmp/wrong"
before=$(sha256sum <"${signed[0]}")
if VER2_SIGN_PFX=$tmp/sign.pfx VER2_SIGN_PASSWORD_FILE=$tmp/wrong \
  scripts/sign-windows.sh "${signed[0]}" 2>"$tmp/err"; then
  fail "a wrong password signed"
fi
[ "$(sha256sum <"${signed[0]}")" = "$before" ] || fail "a failed signing changed the file"
grep -q "cannot sign" "$tmp/err" || fail "no message for a failed signing: $(cat "$tmp/err")"

# With the certificate: every file signed and verified against the CA.
VER2_SIGN_PFX=$tmp/sign.pfx VER2_SIGN_PASSWORD_FILE=$tmp/password \
  scripts/sign-windows.sh "${signed[@]}" 2>/dev/null
for f in "${signed[@]}"; do
  if ! osslsigncode verify -CAfile "$tmp/ca.pem" -in "$f" >"$tmp/verify" 2>&1; then
    fail "$(basename "$f"): $(grep -iE 'fail|error' "$tmp/verify" | head -n 3)"
  fi
  grep -q "Ver2 test signer" "$tmp/verify" || fail "$(basename "$f"): not signed by the test signer"
done
# Signing again leaves a signed file as it is.
sum=$(sha256sum <"${signed[2]}")
VER2_SIGN_PFX=$tmp/sign.pfx VER2_SIGN_PASSWORD_FILE=$tmp/password \
  scripts/sign-windows.sh "${signed[2]}" 2>"$tmp/again"
[ ! -s "$tmp/again" ] || fail "a signed file was signed again: $(cat "$tmp/again")"
[ "$(sha256sum <"${signed[2]}")" = "$sum" ] || fail "a signed file was signed again"

# A signed program changed afterwards no longer verifies.
cp "${signed[2]}" "$tmp/changed.exe"
printf 'X' | dd of="$tmp/changed.exe" bs=1 seek=4096 conv=notrunc 2>/dev/null
osslsigncode verify -CAfile "$tmp/ca.pem" -in "$tmp/changed.exe" >/dev/null 2>&1 &&
  fail "a changed signed program still verifies"

echo "signing.sh: $([ "$failures" = 0 ] && echo "every signature verifies (${#signed[@]} files)" || echo "$failures FAILED")"
[ "$failures" = 0 ]
