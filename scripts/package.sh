#!/usr/bin/env bash
# Builds the Debian package build-pkg/rk5tools_<version>_amd64.deb: a release
# build of the programs (install prefix /usr) in its own tree, packed by CPack.
#
#   scripts/package.sh           build the package
#   scripts/package.sh --check   build it, then check it (for CI)
#
# The check unpacks the package into a temporary folder and fails when a file is
# missing, a launcher or the metainfo does not validate, a man page lacks an
# option the program's --help lists, the dependencies were not computed, or
# rk5sim from the package does not run. Needs dpkg-dev (dpkg-shlibdeps), and for
# the check desktop-file-utils and appstream.
set -euo pipefail
cd "$(dirname "$0")/.."

check=false
case "${1:-}" in
"") ;;
--check) check=true ;;
*)
    echo "usage: $0 [--check]" >&2
    exit 2
    ;;
esac

build="build-pkg"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# CMAKE_SKIP_INSTALL_ALL_DEPENDENCY: cpack installs what rk5_package_contents
# built instead of building everything (tests, benchmarks) first.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "${launcher[@]}" >/dev/null
cmake --build "$build" --target rk5_package_contents -j"$(nproc)"

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
deb="$build/rk5tools_${version}_${arch}.deb"
rm -f "$deb"
(cd "$build" && cpack -G DEB >/dev/null)
[ -f "$deb" ] || { echo "cpack made no $deb" >&2; exit 1; }
echo "package: $deb"
$check || exit 0

failures=()
fail() {
    failures+=("$1")
    echo "FAIL: $1" >&2
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"
dpkg-deb -x "$deb" "$root"

# Every file the package must hold.
programs=(RK5E RK5E_DE16 TLWX22 rk5sim)
grep -q '^add_subdirectory(rk5ctl)' CMakeLists.txt && programs+=(rk5ctl)
id=org.example.rk5tools
expected=("usr/share/metainfo/$id.metainfo.xml")
for program in "${programs[@]}"; do
    expected+=("usr/bin/$program" "usr/share/man/man1/$program.1.gz")
done
for program in RK5E RK5E_DE16 TLWX22; do
    expected+=("usr/share/applications/$id.$program.desktop"
               "usr/share/icons/hicolor/64x64/apps/$id.$program.png")
done
for file in "${expected[@]}"; do
    [ -f "$root/$file" ] || fail "missing /$file"
done
for program in "${programs[@]}"; do
    [ -x "$root/usr/bin/$program" ] || fail "/usr/bin/$program is not executable"
done
for file in "${expected[@]}"; do
    case "$file" in
    *.png) [ ! -f "$root/$file" ] ||
        [ "$(file -b "$root/$file" | cut -d, -f1-2)" = "PNG image data, 64 x 64" ] ||
        fail "/$file is no 64x64 PNG" ;;
    *.gz) [ ! -f "$root/$file" ] || gzip -t "$root/$file" || fail "/$file is no gzip file" ;;
    esac
done

# Dependencies come from the binaries (dpkg-shlibdeps).
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6serialport6; do
    [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

# Launchers: valid, and their program and icon are in the package.
for desktop in "$root"/usr/share/applications/*.desktop; do
    [ -f "$desktop" ] || continue
    name=$(basename "$desktop")
    # Hints (a missing main category, say) count too: they leave the status 0.
    if ! report=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$report" ]; then
        fail "desktop-file-validate $name: $report"
    fi
    exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [ -x "$root/usr/bin/$exec" ] || fail "$name: Exec $exec is not in /usr/bin"
    [ -f "$root/usr/share/icons/hicolor/64x64/apps/$icon.png" ] || fail "$name: no icon $icon"
done

# Metainfo: valid without network, and it names the packaged release.
metainfo="$root/usr/share/metainfo/$id.metainfo.xml"
if [ -f "$metainfo" ]; then
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $id.metainfo.xml"
    grep -q "<release version=\"$version\"" "$metainfo" ||
        fail "$id.metainfo.xml has no <release version=\"$version\">"
fi

# The programs from the package run, and each man page names every option the
# program's help lists (groff writes '-' as '\-').
run_help() { # program, then what its help must contain
    local out status=0
    out=$("$root/usr/bin/$1" --help 2>&1) || status=$?
    if [ "$status" -ne 0 ] || [[ "$out" != *"$2"* ]]; then
        fail "$1 --help from the package (status $status): $out"
        return
    fi
    local page="$root/usr/share/man/man1/$1.1.gz"
    [ -f "$page" ] || return 0
    local man option
    man=$(zcat "$page")
    while read -r option; do
        [[ "$man" == *"${option//-/\\-}"* ]] || fail "$1.1 does not describe $option"
    done < <(grep -o -- '--[a-z][a-z-]*' <<<"$out" | sort -u)
}
run_help rk5sim --device
[[ " ${programs[*]} " == *" rk5ctl "* ]] && run_help rk5ctl --port

size=$(stat -c %s "$deb")
echo "package size: $size bytes ($(du -h "$deb" | cut -f1)), installed $(dpkg-deb -f "$deb" Installed-Size) KiB, ${#expected[@]} files checked"
if [ ${#failures[@]} -ne 0 ]; then
    echo "package check failed: ${#failures[@]} fault(s)" >&2
    exit 1
fi
echo "package check passed"
