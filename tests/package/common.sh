# Sourced by the package tests: the source folder, the version and the paths
# of the two packages scripts/package makes, and a failure counter.
#   source common.sh SOURCE_DIR
source_dir=$(realpath "$1")
version=$(sed -n 's/^#define VELMO_VERSION "\(.*\)"$/\1/p' "$source_dir/src/game.h")
deb="$source_dir/dist/velmo_${version}_amd64.deb"
zip="$source_dir/dist/velmo-${version}-windows-x86_64.zip"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# Ends the test unless the package file named by $1 is there.
need_package() {
  [ -f "$1" ] || {
    echo "FAIL: no package $1 (scripts/package makes it)"
    exit 1
  }
}
# Installs wine and its helpers when missing, ending the test when it cannot.
need_wine() {
  "$source_dir/scripts/install-package-deps" >/dev/null || {
    echo "FAIL: could not install wine"
    exit 1
  }
}
