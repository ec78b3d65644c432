#!/bin/sh
# The manual page as man renders it: no warning from man or groff, and the sections a reader
# looks for.   check_manual.sh PAGE
page="$1"
command -v man >/dev/null || { echo "man is not installed"; exit 77; }
warnings="$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)" || { echo "man failed"; exit 1; }
if [ -n "$warnings" ]; then
  echo "$warnings"
  exit 1
fi
text="$(MANWIDTH=80 man -l "$page" 2>/dev/null)"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS COORDINATES "CONFIGURATION FILES" "EXIT STATUS"; do
  printf '%s\n' "$text" | grep -qx "$section" || { echo "no section $section"; exit 1; }
done
