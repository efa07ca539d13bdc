#!/usr/bin/env bash
# rk5ctl's bash completion: sourced into this shell, asked as bash asks it
# (COMP_WORDS, COMP_CWORD), its COMPREPLY compared with what must be offered.
#
#   tst_rk5ctlcompletion.sh COMPLETION_FILE RK5CTL
set -uo pipefail
completion=$1
ctl=$2

# shellcheck source=/dev/null
source "$completion"

failed=0
passed=0

# complete WORD...: the words up to the one being completed (the last, may be "").
complete_line() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _rk5ctl 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

# expect NAME "OFFERED" WORD...
expect() {
    local name=$1 want=$2 got
    shift 2
    got=$(complete_line "$@")
    if [ "$got" = "$want" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: $name: '$*' offered '$got', expected '$want'"
    fi
}

# The options a help text lists in its option table: lines that start with an
# option ("  --port PORT  ...", "  -h, --help", "  -o FILE").
help_options() {
    sed -n 's/^  \(-[a-z], \)\{0,1\}\(--\{0,1\}[a-z][a-z-]*\).*/\2/p' | sort -u | tr '\n' ' ' |
        sed 's/ $//'
}

sorted() { tr ' ' '\n' | grep -v '^$' | sort -u | tr '\n' ' ' | sed 's/ $//'; }

# Commands.
expect "every command" "check diff info journal listen ports program read report reset show survey verify walktest" \
    rk5ctl ""
expect "commands by prefix" "read report reset" rk5ctl re
expect "command after an option" "info" rk5ctl --port COM3 in

# Options per command, and the same set as the command's own --help lists
# (listen, survey, check, report, journal and walktest have their own; the others
# share rk5ctl's).
expect "program's options" "--series --set" rk5ctl program x.e01 --se
expect "show's --json is no file option" "--json" rk5ctl show --js
for command in check listen survey report journal walktest; do
    want=$(QT_QPA_PLATFORM=offscreen "$ctl" "$command" --help | help_options)
    expect "$command's options as its --help" "$want" rk5ctl "$command" -
done
union=""
for command in "" info read program verify reset ports show diff; do
    union+=" $(_rk5ctl_options "$command")"
done
want=$("$ctl" --help | help_options)
got=$(sorted <<<"$union")
if [ "$got" = "$(sorted <<<"$want")" ]; then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
    echo "FAIL: the commands' options '$got' are not rk5ctl --help's '$want'"
fi
expect "device kinds" "detector" rk5ctl info --device d
expect "the journal's device kinds" "outputunit" rk5ctl journal --since 2026-12-01 --kind o

# Files by what each argument takes.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir anlage
touch empf.e01 AUSGABE.OC1 melder.m01 notiz.txt nacht.log doku.pdf doku.html nacht.json bild.png
expect "configuration files and folders" "AUSGABE.OC1 anlage empf.e01 melder.m01" rk5ctl program ""
expect "check takes folders and files" "AUSGABE.OC1 anlage empf.e01 melder.m01" rk5ctl check ""
expect "survey's log" "anlage nacht.log" rk5ctl survey ""
expect "report's document" "anlage doku.html doku.pdf" rk5ctl report anlage -o ""
expect "report's survey" "anlage nacht.json" rk5ctl report anlage -o doku.pdf --survey ""
expect "listen's JSON" "anlage nacht.json" rk5ctl listen --json ""
expect "listen's log" "anlage nacht.log" rk5ctl listen --duration 8h --log ""
expect "the expectation" "anlage empf.e01" rk5ctl listen --expect ""
expect "the timeline" "anlage bild.png" rk5ctl survey nacht.log --timeline ""
expect "a file after a flag --json" "AUSGABE.OC1 anlage empf.e01 melder.m01" rk5ctl show --json ""
expect "a prefix" "empf.e01" rk5ctl verify em
expect "walktest's site is a folder" "anlage" rk5ctl walktest --site ""
expect "walktest's JSON" "anlage nacht.json" rk5ctl walktest --site anlage --json ""

# COM names as rk5ctl ports lists them: the ports, not the bindings whose device
# is gone. A stand-in prints a listing with both.
cat >"$work/ctl" <<'EOF'
#!/bin/sh
[ "$1" = ports ] || exit 2
cat <<'LIST'
COM3: /dev/ttyS2
COM33: /dev/ttyUSB0, FT232R USB UART (FTDI), Seriennummer A1B2C3

Bindungen in /home/x/.config/rk5tools/ports:
COM33 -> /dev/serial/by-id/usb-FTDI
COM9 -> /dev/gone (fehlt)
LIST
EOF
chmod +x "$work/ctl"
expect "COM names" "COM3 COM33" "$work/ctl" info --port ""
expect "COM names by prefix" "COM33" "$work/ctl" info --port COM33
expect "COM names after =" "COM3 COM33" "$work/ctl" listen --port =
expect "COM names for listen" "COM3 COM33" "$work/ctl" listen --duration 1h --port C

# The real rk5ctl with a binding whose device is gone: offered are COM names
# only, and not that one.
mkdir -p "$work/config/rk5tools/ports"
ln -s /dev/rk5-test-gone "$work/config/rk5tools/ports/COM77"
real=$(XDG_CONFIG_HOME="$work/config" complete_line "$ctl" info --port "")
if grep -qv '^COM[0-9]*$' <<<"$(tr ' ' '\n' <<<"$real" | grep -v '^$')" || [[ " $real " == *" COM77 "* ]]; then
    failed=$((failed + 1))
    echo "FAIL: rk5ctl's own ports offered '$real'"
else
    passed=$((passed + 1))
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
