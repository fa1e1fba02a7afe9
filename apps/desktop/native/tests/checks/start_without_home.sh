#!/bin/sh
# A start without a usable home ends at once with 101 and says why; it never
# falls back to a shared folder or the current directory.
prog="$1"
status=0
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
check() {
  what="$1"
  shift
  (cd "$work" && env "$@" timeout 20 "$prog" >/dev/null 2>"$work/err")
  rc=$?
  if [ "$rc" -ne 101 ] || ! grep -q "neither XDG_DATA_HOME nor HOME" "$work/err"; then
    echo "FAIL $what: exit $rc, stderr: $(cat "$work/err")"
    status=1
  else
    echo "ok $what"
  fi
  if [ -n "$(ls -A "$work" | grep -v '^err$')" ]; then
    echo "FAIL $what: wrote into the current directory: $(ls -A "$work")"
    status=1
  fi
}
check "no HOME, no XDG_DATA_HOME" -u HOME -u XDG_DATA_HOME
check "relative HOME and XDG_DATA_HOME" HOME=home XDG_DATA_HOME=data
check "empty HOME" -u XDG_DATA_HOME HOME=
exit $status
