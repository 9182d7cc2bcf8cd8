#!/usr/bin/env bash
# Builds the .deb (CPack) and upgrade packages of an already built tree into a temporary folder
# and checks what a kiosk installation relies on.
#   check_packaging.sh <source dir> <build dir> <PlateWise executable>
set -euo pipefail
SRC=$1
BUILD=$2
EXE=$3

TMP=$(mktemp -d)
# Installing from a build tree always writes its manifests there; remove the ones this run adds.
NEW_MANIFESTS=()
for m in install_manifest.txt install_manifest_program.txt; do
    [ -e "$BUILD/$m" ] || NEW_MANIFESTS+=("$BUILD/$m")
done
cleanup() {
    rm -rf "$TMP"
    [ "${#NEW_MANIFESTS[@]}" -eq 0 ] || rm -f "${NEW_MANIFESTS[@]}"
}
trap cleanup EXIT
FAILS=0
fail() { echo "FAIL: $*" >&2; FAILS=$((FAILS + 1)); }
pass() { echo "ok: $*"; }
check() { # check <description> <command...>
    local what=$1; shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

[ -x "$EXE" ] || { echo "FAIL: no executable $EXE (build first)" >&2; exit 1; }

# The version of the tree, shown as x.yy.
VERSION=$(sed -n 's/^PLATEWISE_VERSION:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
[[ "$VERSION" =~ ^([0-9]+)\.([0-9]+)$ ]] || { echo "FAIL: PLATEWISE_VERSION '$VERSION'" >&2; exit 1; }
SHOWN=$(printf '%d.%02d' "$((10#${BASH_REMATCH[1]}))" "$((10#${BASH_REMATCH[2]}))")
ARCH=$(dpkg --print-architecture)

# --- Debian package -------------------------------------------------------------------------
cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$TMP/deb" >"$TMP/cpack.log" 2>&1 \
    || { cat "$TMP/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
DEB="$TMP/deb/platewise_${SHOWN}_${ARCH}.deb"
[ -f "$DEB" ] || { ls "$TMP/deb" >&2; echo "FAIL: no $DEB" >&2; exit 1; }
pass "cpack wrote $(basename "$DEB")"

field() { dpkg-deb -f "$DEB" "$1"; }
check "Package is platewise" test "$(field Package)" = platewise
check "Version is $SHOWN" test "$(field Version)" = "$SHOWN"
check "Architecture is $ARCH" test "$(field Architecture)" = "$ARCH"
check "Maintainer is set" test -n "$(field Maintainer)"
DEPENDS=" $(field Depends | tr -d ' ' | tr ',' ' ') "
depends_on() { [[ "$DEPENDS" == *" $1 "* || "$DEPENDS" == *" $1("* ]]; }
for pkg in cage qt6-wayland seatd fonts-dejavu-core adduser; do
    check "Depends on $pkg" depends_on "$pkg"
done
# Every shared library the executable needs comes from a package the .deb depends on.
for lib in $(readelf -d "$EXE" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    # A sanitizer build's runtime is never shipped.
    case "$lib" in libasan.* | libubsan.* | liblsan.* | libtsan.*) continue ;; esac
    # awk reads to the end: an early exit would break the pipe under pipefail.
    path=$(ldconfig -p | awk -v l="$lib" '$1 == l && !found { print $NF; found = 1 }')
    [ -n "$path" ] || { fail "library $lib not found on this machine"; continue; }
    owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null || dpkg -S "$path" 2>/dev/null || true)
    owner=${owner%%:*}
    [ -n "$owner" ] || { fail "no package owns $path"; continue; }
    check "Depends on $owner (for $lib)" depends_on "$owner"
done

dpkg-deb -e "$DEB" "$TMP/control"
dpkg-deb -x "$DEB" "$TMP/root"
check "conffiles lists /opt/platewise/PlateWise.ini" \
    grep -qx /opt/platewise/PlateWise.ini "$TMP/control/conffiles"
while read -r conf; do
    [ -z "$conf" ] && continue
    check "conffile $conf is in the package" test -f "$TMP/root$conf"
done <"$TMP/control/conffiles"
for script in postinst prerm postrm; do
    check "$script is executable" test -x "$TMP/control/$script"
    check "$script parses" sh -n "$TMP/control/$script"
done

APP="$TMP/root/opt/platewise"
check "executable at /opt/platewise/PlateWise" test -x "$APP/PlateWise"
for f in PlateWise.ini PlateWise.style help.html allergens.html logo.png; do
    check "/opt/platewise/$f installed" test -s "$APP/$f"
done
check "stripped executable" sh -c "! readelf -S '$APP/PlateWise' | grep -q '\.debug_info'"
check "deployment guide in /usr/share/doc/platewise" test -s "$TMP/root/usr/share/doc/platewise/deploy.md"
check "nothing outside /opt, /lib/systemd and /usr/share/doc" \
    sh -c "! dpkg-deb -c '$DEB' | awk '{ print \$6 }' | grep -vE '^\./($|opt/|lib/$|lib/systemd/|usr/$|usr/share/$|usr/share/doc/)'"
UNIT="$TMP/root/lib/systemd/system/platewise-kiosk.service"
check "unit installed" test -f "$UNIT"

# --- the systemd unit ---------------------------------------------------------------------
for line in "User=platewise" "Environment=PLATEWISE_SUPERVISED=1" "Environment=QT_QPA_PLATFORM=wayland" \
    "KillMode=process" "Restart=always" "RestartSec=2" "WorkingDirectory=/opt/platewise" \
    "ExecStart=/usr/bin/cage -s -- /opt/platewise/PlateWise" \
    "TTYPath=/dev/tty7" "WantedBy=graphical.target" "Environment=LIBSEAT_BACKEND=seatd"; do
    check "unit has $line" grep -qxF "$line" "$UNIT"
done
check "unit has no PAMName (systemd refuses it with KillMode=process)" \
    sh -c "! grep -q '^PAMName=' '$UNIT'"
if command -v systemd-analyze >/dev/null 2>&1 && [ -d /lib/systemd/system ]; then
    # Verified inside a scratch root with this machine's system units and stand-ins for the
    # programs the unit names, as on a kiosk.
    VROOT="$TMP/vroot"
    mkdir -p "$VROOT/usr/bin" "$VROOT/bin" "$VROOT/etc/systemd/system" "$VROOT/opt/platewise" \
        "$VROOT/lib/systemd"
    cp -r /lib/systemd/system "$VROOT/lib/systemd/"
    for prog in usr/bin/cage bin/chvt opt/platewise/PlateWise; do
        printf '#!/bin/sh\n' >"$VROOT/$prog" && chmod +x "$VROOT/$prog"
    done
    cp "$UNIT" "$VROOT/etc/systemd/system/"
    if systemd-analyze verify --root="$VROOT" "$VROOT/etc/systemd/system/platewise-kiosk.service" \
        >"$TMP/verify.log" 2>&1 && ! grep -q 'platewise-kiosk.service' "$TMP/verify.log"; then
        pass "systemd-analyze verify"
    else
        cat "$TMP/verify.log" >&2
        fail "systemd-analyze verify"
    fi
else
    echo "skip: systemd-analyze not available"
fi

# --- maintainer scripts, with every command they call stubbed and recorded ------------------
STUBS="$TMP/stubs"
mkdir -p "$STUBS"
for cmd in getent adduser chown chmod mkdir systemctl rm; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\n[ "%s" != getent ]\n' "$cmd" "$TMP/calls" "$cmd" \
        >"$STUBS/$cmd"
    chmod +x "$STUBS/$cmd"
done
run_script() { : >"$TMP/calls"; env -i PATH="$STUBS" /bin/sh "$TMP/control/$1" "${@:2}"; }
calls_have() { grep -qF -- "$1" "$TMP/calls"; }
check "postinst configure (first install) succeeds" run_script postinst configure ""
check "postinst creates the system user" calls_have "adduser --system --group"
check "postinst puts platewise into dialout" calls_have "adduser platewise dialout"
check "postinst puts platewise into video (seatd)" calls_have "adduser platewise video"
check "postinst hands /opt/platewise to platewise" calls_have "chown -R platewise:platewise /opt/platewise"
check "postinst enables the unit" calls_have "systemctl enable platewise-kiosk.service"
check "postinst configure (upgrade) succeeds" run_script postinst configure 1.05
check "postinst upgrade keeps an administrator's disable" sh -c "! grep -q 'systemctl enable' '$TMP/calls'"
check "postrm remove succeeds" run_script postrm remove
check "postrm remove disables the unit" calls_have "systemctl disable platewise-kiosk.service"
check "postrm remove keeps the program folder" sh -c "! grep -q '^rm ' '$TMP/calls'"
check "postrm purge succeeds" run_script postrm purge
check "postrm purge removes /opt/platewise" calls_have "rm -rf /opt/platewise"

# --- upgrade package ------------------------------------------------------------------------
zip_for() { # zip_for <version or empty> <out dir>
    cmake -DBUILD_DIR="$BUILD" -DOUT_DIR="$2" ${1:+-DVERSION=$1} -P "$SRC/cmake/UpgradeZip.cmake" \
        >>"$TMP/zip.log" 2>&1
}
check_zip() { # check_zip <zip file> <major> <minor>
    local zip=$1 name
    name=$(basename "$zip")
    if [ ! -f "$zip" ]; then
        fail "no $name (written: $(ls "$(dirname "$zip")" 2>/dev/null | tr '\n' ' '))"
        return
    fi
    check "$name matches PLATE_WISE_MM_NN.zip" \
        sh -c "echo '$name' | grep -qE '^PLATE_WISE_[0-9]{2}_[0-9]{2}\.zip$'"
    # The kiosk reads the version from characters 12-13 and 15-16 of the name.
    check "$name carries $2.$3 at its fixed positions" \
        test "$((10#${name:11:2})).$((10#${name:14:2}))" = "$2.$3"
    unzip -Z1 "$zip" >"$TMP/entries"
    check "$name holds PlateWise at the top" grep -qx PlateWise "$TMP/entries"
    check "$name has no folders" sh -c "! grep -q / '$TMP/entries'"
    check "$name has no PlateWise.ini" sh -c "! grep -qix PlateWise.ini '$TMP/entries'"
    check "$name has no logo.png" sh -c "! grep -qx logo.png '$TMP/entries'"
    check "$name holds PlateWise.style, help.html, allergens.html" \
        sh -c "grep -qx PlateWise.style '$TMP/entries' && grep -qx help.html '$TMP/entries' && grep -qx allergens.html '$TMP/entries'"
    check "$name keeps the executable bit" sh -c "unzip -Z '$zip' PlateWise | grep -q '^-rwx'"
    unzip -q -o "$zip" PlateWise -d "$TMP/unzipped"
    check "$name's PlateWise is the built program" \
        sh -c "head -c 4 '$TMP/unzipped/PlateWise' | grep -q ELF"
    rm -rf "$TMP/unzipped"
}
check "zip for the tree's version" zip_for "" "$TMP/zip0"
IFS=. read -r MAJ MIN <<<"$VERSION"
check_zip "$TMP/zip0/$(printf 'PLATE_WISE_%02d_%02d.zip' "$((10#$MAJ))" "$((10#$MIN))")" \
    "$((10#$MAJ))" "$((10#$MIN))"
check "zip for 2.7" zip_for 2.7 "$TMP/zip1"
check_zip "$TMP/zip1/PLATE_WISE_02_07.zip" 2 7
check "zip for 1.15" zip_for 1.15 "$TMP/zip2"
check_zip "$TMP/zip2/PLATE_WISE_01_15.zip" 1 15
check "zip refuses version 1.100" sh -c "! cmake -DBUILD_DIR='$BUILD' -DOUT_DIR='$TMP/zip3' -DVERSION=1.100 -P '$SRC/cmake/UpgradeZip.cmake' >/dev/null 2>&1"

if [ "$FAILS" -gt 0 ]; then
    echo "$FAILS packaging check(s) failed" >&2
    exit 1
fi
echo "all packaging checks passed"
