#!/bin/sh
# Fails when groff has anything at all to say about a manual page; skipped where groff is missing.
page=$1
command -v groff >/dev/null 2>&1 || { echo "groff is not installed (Debian package groff-base)"; exit 77; }
[ -f "$page" ] || { echo "no manual page at $page"; exit 1; }
warnings=$(groff -man -ww -z "$page" 2>&1)
status=$?
if [ "$status" -ne 0 ] || [ -n "$warnings" ]; then
  printf '%s\n' "$warnings"
  echo "groff exited with $status on $page"
  exit 1
fi
