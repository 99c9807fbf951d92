#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Authenticode signatures for the Windows programs and packages, with Debian's osslsigncode and
# a certificate the builder supplies; without one nothing is signed (the default):
#
#   scripts/sign-windows.sh FILE...      (each .exe, .dll or .msi is signed in place)
#
# Settings (environment):
#   VER2_SIGN_PFX            a PKCS#12 file (.pfx) with the code-signing certificate and its key
#   VER2_SIGN_PKCS11_MODULE  or a PKCS#11 module (a token, a hardware security module), with
#   VER2_SIGN_PKCS11_CERT    the certificate's PKCS#11 URI ("pkcs11:object=...;type=cert") and
#   VER2_SIGN_PKCS11_KEY     the key's PKCS#11 URI
#   VER2_SIGN_PASSWORD_FILE  a file holding the key's password or PIN (never on the command line)
#   VER2_SIGN_TIMESTAMP_URL  an RFC 3161 time-stamp server, so signatures outlive the certificate
#   VER2_SIGN_DESCRIPTION    the description shown by Windows (default "Ver2")
# A file that already carries a signature (a program the build did not link again) is left as it
# is; a file that cannot be signed is an error and is left unsigned.
set -euo pipefail
if [ -z "${VER2_SIGN_PFX:-}" ] && [ -z "${VER2_SIGN_PKCS11_MODULE:-}" ]; then
  exit 0  # no certificate: unsigned
fi
command -v osslsigncode >/dev/null || {
  echo "sign-windows.sh: osslsigncode is not installed (scripts/setup.sh installs it)" >&2
  exit 1
}
args=(-h sha256 -n "${VER2_SIGN_DESCRIPTION:-Ver2}")
if [ -n "${VER2_SIGN_PFX:-}" ]; then
  [ -r "$VER2_SIGN_PFX" ] || { echo "sign-windows.sh: cannot read VER2_SIGN_PFX=$VER2_SIGN_PFX" >&2; exit 1; }
  args+=(-pkcs12 "$VER2_SIGN_PFX")
else
  : "${VER2_SIGN_PKCS11_CERT:?sign-windows.sh: VER2_SIGN_PKCS11_CERT names the certificate}"
  : "${VER2_SIGN_PKCS11_KEY:?sign-windows.sh: VER2_SIGN_PKCS11_KEY names the key}"
  args+=(-pkcs11module "$VER2_SIGN_PKCS11_MODULE" -pkcs11cert "$VER2_SIGN_PKCS11_CERT"
         -key "$VER2_SIGN_PKCS11_KEY")
fi
if [ -n "${VER2_SIGN_PASSWORD_FILE:-}" ]; then
  [ -r "$VER2_SIGN_PASSWORD_FILE" ] ||
    { echo "sign-windows.sh: cannot read VER2_SIGN_PASSWORD_FILE=$VER2_SIGN_PASSWORD_FILE" >&2; exit 1; }
  args+=(-readpass "$VER2_SIGN_PASSWORD_FILE")
fi
[ -z "${VER2_SIGN_TIMESTAMP_URL:-}" ] || args+=(-ts "$VER2_SIGN_TIMESTAMP_URL")
for f in "$@"; do
  tmp=$(mktemp -d "$f.signing.XXXXXX")  # osslsigncode writes new files only
  if osslsigncode extract-signature -in "$f" -out "$tmp/signature" >/dev/null 2>&1; then
    rm -rf "$tmp"
    continue  # signed already
  fi
  if ! osslsigncode sign "${args[@]}" -in "$f" -out "$tmp/signed" >"$tmp.log" 2>&1; then
    echo "sign-windows.sh: cannot sign $f:" >&2
    grep -v '^$' "$tmp.log" | tail -n 3 >&2
    rm -rf "$tmp" "$tmp.log"
    exit 1
  fi
  rm -f "$tmp.log"
  mv "$tmp/signed" "$f"
  rmdir "$tmp"
  echo "signed $f" >&2
done
