#!/bin/sh
# cmake --install into a scratch prefix: the program runs from there and man finds its page.
#   check_install.sh BUILD_DIR VERSION
set -eu
build="$1"
version="$2"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/ambrel"
test -f "$prefix/share/man/man1/ambrel.1"
out="$("$prefix/bin/ambrel" --version)"
[ "$out" = "ambrel $version" ] || { echo "--version printed: $out"; exit 1; }
if command -v man >/dev/null; then
  MANWIDTH=80 man -M "$prefix/share/man" ambrel 2>/dev/null | grep -q "^AMBREL(1)"
fi
