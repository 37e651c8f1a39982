#!/bin/sh
# Fails when an option or command that the program's --help texts show is missing from its
# manual page, so that the page cannot fall behind the program. Arguments: the page, the
# program, then each command whose --help to read ("" for the program's own).
set -eu
page=$1
program=$2
shift 2
missing=0
for command in "$@"; do
  # Word splitting is wanted: "" asks the program itself, a word asks that command.
  # shellcheck disable=SC2086
  help=$("$program" $command --help)
  if [ -n "$command" ] && ! grep -qF -- "$(printf '%s' "$command" | sed 's/-/\\-/g')" "$page"; then
    echo "the command '$command' is not in $page"
    missing=1
  fi
  options=$(printf '%s\n' "$help" | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u)
  [ -n "$help" ] || { echo "'$program${command:+ $command} --help' printed nothing"; exit 1; }
  for option in $options; do
    # In roff every '-' of an option is written '\-'.
    if ! grep -qF -- "$(printf '%s' "$option" | sed 's/-/\\-/g')" "$page"; then
      echo "'$program${command:+ $command} --help' shows $option, which is not in $page"
      missing=1
    fi
  done
done
exit "$missing"
