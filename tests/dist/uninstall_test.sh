#!/bin/sh
# make install and make uninstall, into a temporary PREFIX and staged under a
# temporary DESTDIR: uninstalling the staged copy leaves the real one whole,
# and uninstalling the real one leaves none of its files.
# Usage: uninstall_test.sh SOURCE_DIR BUILD_DIR
set -eu
source=$1
build=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/the prefix"
stage="$tmp/stage"

# The build is there already: make is told not to remake it. The list of
# files is the test's own, so a real install's list is left alone.
make_() {
    make -s -C "$source" -o build BUILD_DIR="$build" INSTALLED="$tmp/installed" PREFIX="$prefix" "$@" >/dev/null
}
files() { [ -d "$1" ] && (cd "$1" && find . ! -type d | sort) || true; }
fail() { echo "uninstall_test: $*" >&2; exit 1; }

make_ install
installed=$(files "$prefix")
[ -n "$installed" ] || fail "make install put nothing under $prefix"
[ -x "$prefix/games/marshdash" ] || fail "no game under $prefix"

make_ install DESTDIR="$stage"
[ -x "$stage$prefix/games/marshdash" ] || fail "the staged install put no game under $stage"
make_ uninstall
[ -z "$(files "$stage")" ] || fail "the staged install's files stayed: $(files "$stage")"
[ "$(files "$prefix")" = "$installed" ] || fail "uninstalling the staged copy changed $prefix"

make_ install
make_ uninstall
[ -z "$(files "$prefix")" ] || fail "files stayed under $prefix: $(files "$prefix")"
! make_ uninstall 2>/dev/null || fail "a second uninstall found a list of files"
