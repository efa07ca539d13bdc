#!/usr/bin/env bash
# Builds the Debian package rk5tools_<version>_amd64.deb, packed by CPack.
#
#   scripts/package.sh                    release build in build-pkg/, packed there
#   scripts/package.sh --build DIR        packs the build in DIR (e.g. build/, as
#                                         scripts/build.sh leaves it) into DIR
#   scripts/package.sh --check [...]      then checks the package (for CI)
#
# The check unpacks the package into a temporary folder and fails when a file is
# missing, lintian reports an error or a warning (or one of the hardening and
# section notes), a second packing of the same build differs in any byte, a
# launcher, the file types or the metainfo do not validate, a man page lacks an
# option that the program's --help (or an rk5ctl command's) lists, the
# dependencies were not computed or the file types' helpers are not recommended,
# or a program from the package does not answer --help. Needs dpkg-dev (dpkg-shlibdeps), and for
# the check desktop-file-utils, appstream, shared-mime-info and lintian.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    echo "usage: $0 [--check] [--build DIR]" >&2
    exit 2
}

check=false
build=""
while [ $# -gt 0 ]; do
    case "$1" in
    --check) check=true ;;
    --build)
        [ $# -ge 2 ] || usage
        build=$2
        shift
        ;;
    *) usage ;;
    esac
    shift
done

if [ -z "$build" ]; then
    build="build-pkg"
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # CMAKE_SKIP_INSTALL_ALL_DEPENDENCY: cpack installs what rk5_package_contents
    # built instead of building everything (tests, benchmarks) first.
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
        -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "${launcher[@]}" >/dev/null
else
    [ -f "$build/CPackConfig.cmake" ] || { echo "$build is no configured build (scripts/build.sh makes one)" >&2; exit 1; }
fi
cmake --build "$build" --target rk5_package_contents -j"$(nproc)"

# Every time stamp in the package is the changelog's latest entry, so packing
# the same build again gives the same bytes.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/changelog -STimestamp)
export SOURCE_DATE_EPOCH

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
name="rk5tools_${version}_${arch}.deb"
deb="$build/$name"

# pack OUTPUT_FOLDER: cpack into a folder of its own, the package moved to $build.
pack() {
    rm -rf "$1" && mkdir -p "$1"
    cpack --config "$build/CPackConfig.cmake" -B "$1" >/dev/null
    [ -f "$1/$name" ] || { echo "cpack made no $1/$name" >&2; exit 1; }
}
pack "$build/_cpack"
mv "$build/_cpack/$name" "$deb"
rm -rf "$build/_cpack"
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

# Reproducible: a second packing of the same build is byte for byte the same.
pack "$work/again"
cmp -s "$deb" "$work/again/$name" || fail "packing the build twice gave different packages"

# Every file the package must hold.
programs=(RK5E RK5E_DE16 TLWX22 rk5sim)
grep -q '^add_subdirectory(rk5ctl)' CMakeLists.txt && programs+=(rk5ctl)
id=org.example.rk5tools
doc=usr/share/doc/rk5tools
expected=("usr/share/metainfo/$id.metainfo.xml" "usr/share/mime/packages/rk5tools.xml"
          "$doc/copyright" "$doc/changelog.gz" "$doc/user-guide.md" "$doc/README.md"
          "usr/share/lintian/overrides/rk5tools" "usr/share/rk5tools/frames/demo.frames")
for program in "${programs[@]}"; do
    expected+=("usr/bin/$program" "usr/share/man/man1/$program.1.gz")
done
[[ " ${programs[*]} " == *" rk5ctl "* ]] && expected+=("usr/share/bash-completion/completions/rk5ctl")
sizes=(16 22 24 32 48 64 128 256)
for program in RK5E RK5E_DE16 TLWX22; do
    expected+=("usr/share/applications/$id.$program.desktop"
               "usr/share/icons/hicolor/scalable/apps/$id.$program.svg")
    for size in "${sizes[@]}"; do
        expected+=("usr/share/icons/hicolor/${size}x$size/apps/$id.$program.png")
    done
done
for file in "${expected[@]}"; do
    [ -f "$root/$file" ] || fail "missing /$file"
done
for program in "${programs[@]}"; do
    [ -x "$root/usr/bin/$program" ] || fail "/usr/bin/$program is not executable"
done
for file in "${expected[@]}"; do
    [ -f "$root/$file" ] || continue
    case "$file" in
    */hicolor/*.png)
        size=$(sed 's|.*/hicolor/\([0-9]*\)x.*|\1|' <<<"$file")
        [ "$(file -b "$root/$file" | cut -d, -f1-2)" = "PNG image data, $size x $size" ] ||
            fail "/$file is no ${size}x$size PNG" ;;
    *.svg) xmllint --noout "$root/$file" || fail "/$file is no well-formed SVG" ;;
    *.gz) gzip -t "$root/$file" || fail "/$file is no gzip file" ;;
    esac
done

# The changelog names the packaged version.
if [ -f "$root/$doc/changelog.gz" ]; then
    logged=$(zcat "$root/$doc/changelog.gz" | dpkg-parsechangelog -l - -SVersion)
    [ "$logged" = "$version" ] || fail "changelog's latest version $logged is not $version"
fi

# Dependencies: libraries from the binaries (dpkg-shlibdeps), and what the
# programs load at run time.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libqt6serialport6 qt6-qpa-plugins qt6-translations-l10n \
    fonts-liberation2 fonts-dejavu-core; do
    [[ "$depends" == *"$package"* ]] || fail "Depends lacks $package: $depends"
done
# Opening a file by its type needs the MIME and launcher databases built.
recommends=$(dpkg-deb -f "$deb" Recommends)
for package in desktop-file-utils shared-mime-info; do
    [[ "$recommends" == *"$package"* ]] || fail "Recommends lacks $package: $recommends"
done

# Debian's checker: no errors or warnings, and none of the hardening and
# section notes (nor an override that no longer matches anything).
status=0
lint=$(lintian --fail-on error,warning --display-info "$deb" 2>&1) || status=$?
lint=$(grep -v '^running with root privileges' <<<"$lint" || true)
if [ "$status" -ne 0 ]; then
    fail "lintian (status $status): $lint"
else
    notes=$(grep -E '^I: .*(hardening-no-|binary-has-unneeded-section|unused-override)' <<<"$lint" || true)
    [ -z "$notes" ] || fail "lintian: $notes"
fi

# File types: the package's definitions load into a MIME database, which then
# maps each extension to its type.
mime="$work/mime"
mkdir -p "$mime/packages"
cp "$root/usr/share/mime/packages/rk5tools.xml" "$mime/packages/"
if ! report=$(XDG_DATA_HOME="$work" update-mime-database "$mime" 2>&1) || [ -n "$report" ]; then
    fail "update-mime-database rk5tools.xml: $report"
fi
declare -A types=([RK5E]=e01 [RK5E_DE16]=oc1 [TLWX22]=m01)

# Launchers: valid, their program and icon are in the package, and each opens
# the files of its extension (one file path through %f).
for program in RK5E RK5E_DE16 TLWX22; do
    desktop="$root/usr/share/applications/$id.$program.desktop"
    [ -f "$desktop" ] || continue
    entry=$(basename "$desktop")
    # Hints (a missing main category, say) count too: they leave the status 0.
    if ! report=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$report" ]; then
        fail "desktop-file-validate $entry: $report"
    fi
    exec=$(sed -n 's/^Exec=//p' "$desktop")
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    mimetype=$(sed -n 's/^MimeType=\([^;]*\);$/\1/p' "$desktop")
    [ "$exec" = "$program %f" ] || fail "$entry: Exec=$exec, not '$program %f'"
    [ -x "$root/usr/bin/${exec%% *}" ] || fail "$entry: Exec ${exec%% *} is not in /usr/bin"
    [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$entry: no icon $icon"
    glob=$(grep -s "\*\.${types[$program]}$" "$mime/globs2" || true)
    [ -n "$mimetype" ] && [ "$glob" = "50:$mimetype:*.${types[$program]}" ] ||
        fail "$entry: MimeType '$mimetype' is not the type of *.${types[$program]} ('$glob')"
done

# Metainfo: valid without network, it names the packaged release, and each
# screenshot it names is shipped, in the size it states.
metainfo="$root/usr/share/metainfo/$id.metainfo.xml"
if [ -f "$metainfo" ]; then
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $id.metainfo.xml"
    grep -q "<release version=\"$version\"" "$metainfo" ||
        fail "$id.metainfo.xml has no <release version=\"$version\">"
    shots=$(sed -n 's|.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">.*/\([^/]*\.png\)</image>.*|\3 \1 \2|p' "$metainfo")
    [ -n "$shots" ] || fail "$id.metainfo.xml names no screenshot"
    while read -r shot width height; do
        [ -n "$shot" ] || continue
        file="$root/usr/share/rk5tools/screenshots/$shot"
        [ "$(file -b "$file" 2>/dev/null | cut -d, -f1-2)" = "PNG image data, $width x $height" ] ||
            fail "screenshot $shot is not shipped as a ${width}x$height PNG"
    done <<<"$shots"
fi

# The programs from the package run, and each man page names every option the
# program's help lists (groff writes '-' as '\-').
run_help() { # program, then what its help must contain, then a command whose help it is
    local out status=0
    out=$("$root/usr/bin/$1" ${3:+"$3"} --help 2>&1) || status=$?
    if [ "$status" -ne 0 ] || [[ "$out" != *"$2"* ]]; then
        fail "$1 ${3:+$3 }--help from the package (status $status): $out"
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
for program in RK5E RK5E_DE16 TLWX22; do
    run_help "$program" --trace
done
if [[ " ${programs[*]} " == *" rk5ctl "* ]]; then
    run_help rk5ctl --port
    # The commands with options of their own.
    run_help rk5ctl --json check
    run_help rk5ctl --duration listen
    run_help rk5ctl --timeline survey
    run_help rk5ctl --title report
    run_help rk5ctl --since journal
    run_help rk5ctl --site walktest
fi

size=$(stat -c %s "$deb")
echo "package size: $size bytes ($(du -h "$deb" | cut -f1)), installed $(dpkg-deb -f "$deb" Installed-Size) KiB, ${#expected[@]} files checked"
if [ ${#failures[@]} -ne 0 ]; then
    echo "package check failed: ${#failures[@]} fault(s)" >&2
    exit 1
fi
echo "package check passed"
