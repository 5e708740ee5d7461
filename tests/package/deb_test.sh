#!/usr/bin/env bash
# The Debian package from scripts/package: its files, its declared
# dependencies, and the installed engine. It is installed with apt-get (as
# root), answers from PATH, has its manual page, registers with xboard,
# plays a book move after 1. e4 in an empty folder (its book from the data
# folder) and prefers a book in its working folder; then it is removed again.
#
#   deb_test.sh SOURCE_DIR     (the package is dist/velmo_VERSION_amd64.deb)
set -uo pipefail
source "$(dirname "$0")/common.sh" "$1"
need_package "$deb"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
work=$(mktemp -d /tmp/velmo-deb-XXXXXX)
remove_package() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q velmo >/dev/null 2>&1; }
trap 'remove_package; rm -rf "$work"' EXIT

echo "== the package's files"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print "  " $6 }' | tee "$work/files"
expected="./usr/bin/velmo
./usr/share/doc/velmo/README.md
./usr/share/games/plugins/xboard/velmo.eng
./usr/share/games/velmo/velmo.bk
./usr/share/man/man6/velmo.6"
[ "$(sed 's/^  //' "$work/files" | sort)" = "$expected" ] || fail "the package holds other files than:
$expected"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libc6 libstdc++6; do
  [[ $depends == *"$library"* ]] || fail "the package does not depend on $library"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"

echo "== installed"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=300 \
  "$deb" >"$work/apt.log" 2>&1 || {
  cat "$work/apt.log"
  fail "apt-get could not install the package"
  exit 1
}
PATH=/usr/local/bin:/usr/bin:/bin
[ "$(command -v velmo)" = /usr/bin/velmo ] || fail "velmo is not on PATH from the package"
[ "$(velmo --version)" = "Velmo $version" ] || fail "velmo --version says: $(velmo --version)"
man_page=$(man -w 6 velmo 2>/dev/null)
[ "$man_page" = /usr/share/man/man6/velmo.6 ] || fail "man 6 velmo finds \"$man_page\""
# The page is read whatever man's exit status: on a machine without the
# "man" system user man prints the page and still exits 1.
page=$(MANWIDTH=80 man -l /usr/share/man/man6/velmo.6 2>/dev/null)
[[ $page == *"/usr/share/games/velmo/velmo.bk"* ]] ||
  fail "the manual page does not name the installed book"
[ "$(sed -n 2,4p /usr/share/games/plugins/xboard/velmo.eng | tr '\n' ' ')" = "velmo chess xboard " ] ||
  fail "xboard's engine file does not name velmo, chess and xboard"

# The moves of the shipped book that answer 1. e4.
replies=$(awk '$1 == "e2e4" { print $2 }' "$source_dir/velmo.bk" | sort -u | tr '\n' ' ')
mkdir -p "$work/empty" "$work/own-book"
(cd "$work/empty" && printf 'new\ne2e4\nquit\n' | timeout 30 velmo >out.txt 2>err.txt)
move=$(sed -n 's/^move //p' "$work/empty/out.txt")
echo "in an empty folder, after e2e4: move ${move:-none} (the book has: $replies)"
[[ " $replies" == *" $move "* && -n $move ]] || fail "the installed engine did not answer e2e4 from its book"
grep -q "Warning" "$work/empty/out.txt" && fail "the installed engine warned: $(grep Warning "$work/empty/out.txt")"
[ "$(ls "$work/empty" | grep -c '\.log$')" -eq 2 ] || fail "the engine did not write its two logs"
# A book in the working folder comes first.
echo "e2e4 g7g6 #" >"$work/own-book/velmo.bk"
(cd "$work/own-book" && printf 'new\ne2e4\nquit\n' | timeout 30 velmo >out.txt 2>&1)
grep -qx "move g7g6" "$work/own-book/out.txt" || fail "a book in the working folder did not come first"

echo "== removed"
remove_package || fail "apt-get could not remove the package"
[ -e /usr/bin/velmo ] && fail "/usr/bin/velmo is still there after the removal"
[ -e /usr/share/games/velmo/velmo.bk ] && fail "the book is still there after the removal"

if [ $failures -ne 0 ]; then
  echo "== $failures failure(s)"
  exit 1
fi
echo "== the package is right"
