#!/usr/bin/env bash
# Builds and tests everything again on another Debian release, in a root of
# its own made with mmdebstrap from the archive this machine's apt uses.
#   scripts/test-root.sh [SUITE [COMMAND ...]]   (default trixie, Debian 13)
# With a COMMAND, runs that in the copy of the clone instead of the suite
# (scripts/test-root.sh trixie bash gives a shell there).
#
# The root is kept for the next run, also from another clone, under
# ZORVEL_ROOT_DIR (default /var/cache/zorvel/roots): SUITE/ holds it, made
# in SUITE.new/ and moved there only when complete, so a root left half-made
# is made again. Packages added to scripts/deps.sh later are installed into it
# by the suite's own deps.sh.
#
# The suite runs in private mount and process namespaces: the root mounted
# onto itself, then /proc, /sys, a small /dev with its own ptys, tmpfs on
# /dev/shm, /tmp and /run, and the clone's files as they were when the command
# started, copied into build-root-SUITE/src/ (mounted as /zorvel). Everything
# mounted goes with the namespace, and whatever the suite starts is killed
# when it ends.
set -euo pipefail
cd "$(dirname "$0")/.."
clone=$PWD

suite=${1:-trixie}
(($# > 1)) || set -- "$suite" ./scripts/test.sh
case $suite in
bookworm) release=12 ;;
trixie) release=13 ;;
*) echo "test-root.sh: unknown suite '$suite' (bookworm or trixie)" >&2; exit 2 ;;
esac

# The clone's files, without its builds and its history, as they are when the
# command starts: the root may take minutes to make and another run's lock to
# come free, and a branch switched meanwhile changes nothing of this run.
if [[ -z ${ZORVEL_ROOT_TREE:-} ]]; then
    ZORVEL_ROOT_TREE=$(mktemp --tmpdir zorvel-root-tree.XXXXXX)
    export ZORVEL_ROOT_TREE
    tar -C "$clone" --exclude='./build*' --exclude=./.git --exclude=./dist -cf "$ZORVEL_ROOT_TREE" .
fi
if ((EUID != 0)); then
    exec sudo --preserve-env=ZORVEL_ROOT_DIR,ZORVEL_ROOT_SYSTEM_INSTALL,FUZZ_SECONDS,ZORVEL_ROOT_TREE \
        "$0" "$@"
fi
trap 'rm -f "$ZORVEL_ROOT_TREE"' EXIT
./scripts/deps.sh root

dir=${ZORVEL_ROOT_DIR:-/var/cache/zorvel/roots}
root=$dir/$suite
mkdir -p "$dir"
# One run at a time uses a root; a second clone waits for the first.
exec 9>"$dir/$suite.lock"
if ! flock -n 9; then
    echo "test-root.sh: waiting for another run in $root" >&2
    flock 9
fi

# Mounts left below a path in this namespace (by a run that was killed before
# its namespace went): unmounted before the path is removed.
unmount_below() {
    local mnt
    while read -r mnt; do
        umount -l "$mnt" 2>/dev/null || true
    done < <(awk -v p="$1" '$5 == p || index($5, p "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r)
}

# The archive of this machine's apt, from its deb822 sources or sources.list:
# the first source of the main archive, and the security archive if there is one.
archive_uris() {
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -e $f ]] || continue
        awk 'BEGIN { RS = ""; FS = "\n" }
            { uri = ""; suites = ""
              for (i = 1; i <= NF; i++) {
                  if ($i ~ /^URIs:/) { split(substr($i, 6), u, " "); uri = u[1] }
                  if ($i ~ /^Suites:/) suites = substr($i, 8)
                  if ($i ~ /^Types:/ && $i !~ /deb( |$)/) uri = ""
              }
              if (uri != "") print (suites ~ /-security/ ? "security" : "main"), uri }' "$f"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -e $f ]] || continue
        awk '$1 == "deb" { i = 2; if ($i ~ /^\[/) while ($i !~ /\]$/) i++; if ($i ~ /^\[/ || $i ~ /\]$/) i++
              print ($(i + 1) ~ /-security/ ? "security" : "main"), $i }' "$f"
    done
}

make_root() {
    local main security new=$root.new
    main=$(archive_uris | awk '$1 == "main" { print $2; exit }')
    security=$(archive_uris | awk '$1 == "security" { print $2; exit }')
    if [[ -z $main ]]; then
        echo "test-root.sh: no Debian archive found in /etc/apt's sources" >&2
        return 1
    fi
    local sources=("deb $main $suite main" "deb $main $suite-updates main")
    [[ -n $security ]] && sources+=("deb $security $suite-security main")
    local include
    local groups=(build run test fuzz bench package)
    # The Windows program is built and tested on Debian 13 only.
    ((release >= 13)) && groups+=(windows)
    include=$(./scripts/deps.sh --list --release "$release" "${groups[@]}" |
        sort -u | paste -sd, -)
    unmount_below "$new"
    rm -rf "$new"
    echo "test-root.sh: making a Debian $release root in $root"
    # In a mount namespace of its own, so that nothing mmdebstrap mounts can
    # stay behind if it is stopped.
    unshare --mount --propagation private -- \
        mmdebstrap --variant=apt --quiet --include="dbus,$include" \
        "$suite" "$new" "${sources[@]}"
    touch "$new/.zorvel-root-complete"
    mv "$new" "$root"
}

if [[ ! -e $root/.zorvel-root-complete ]]; then
    unmount_below "$root"
    rm -rf "$root"
    make_root
fi

# The files taken at the start over the previous copy: the copy's own builds
# (build*/ of the other release) are kept and reused, files no longer in the
# clone are removed.
work=$clone/build-root-$suite
mkdir -p "$work/src"
find "$work/src" -mindepth 1 -maxdepth 1 ! -name 'build*' -exec rm -rf {} +
tar -C "$work/src" -xf "$ZORVEL_ROOT_TREE"

# The suite inside: the system package is installed and purged in the root,
# which is this run's alone while it holds the lock, unless
# ZORVEL_ROOT_SYSTEM_INSTALL=0.
inner=$(
    cat <<'EOF'
set -euo pipefail
root=$1 work=$2
shift 2
trap 'umount -R "$root" 2>/dev/null || umount -R -l "$root"' EXIT
mount --bind "$root" "$root"
mount -t proc -o nosuid,nodev,noexec proc "$root/proc"
mount --rbind -o ro /sys "$root/sys"
mount -t tmpfs -o nosuid,mode=0755 dev "$root/dev"
for node in null zero full random urandom tty; do
    touch "$root/dev/$node"
    mount --bind "/dev/$node" "$root/dev/$node"
done
mkdir "$root/dev/pts" "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
ln -s pts/ptmx "$root/dev/ptmx"
ln -s /proc/self/fd "$root/dev/fd"
ln -s /proc/self/fd/0 "$root/dev/stdin"
ln -s /proc/self/fd/1 "$root/dev/stdout"
ln -s /proc/self/fd/2 "$root/dev/stderr"
mount -t tmpfs -o nosuid,nodev,mode=1777 shm "$root/dev/shm"
mount -t tmpfs -o nosuid,nodev,mode=1777 tmp "$root/tmp"
mount -t tmpfs -o nosuid,nodev,mode=0755 run "$root/run"
mkdir -p "$root/run/lock" "$root/zorvel"
mount --bind "$work" "$root/zorvel"
# mmdebstrap leaves the machine's id empty; D-Bus needs one. Written once.
grep -qxE '[0-9a-f]{32}' "$root/etc/machine-id" 2>/dev/null ||
    chroot "$root" dbus-uuidgen >"$root/etc/machine-id"
chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    ZORVEL_TEST_SYSTEM_INSTALL="${ZORVEL_ROOT_SYSTEM_INSTALL:-1}" \
    ZORVEL_TEST_OTHER_RELEASE=0 ${FUZZ_SECONDS:+FUZZ_SECONDS=$FUZZ_SECONDS} \
    /bin/bash -c 'cd /zorvel/src && exec "$@"' command "$@"
EOF
)
echo "test-root.sh: the whole suite in the Debian $release root"
status=0
unshare --mount --propagation private --pid --fork --kill-child -- \
    /bin/bash -c "$inner" inner "$root" "$work" "${@:2}" || status=$?

# What the suite built to ship (the Windows program) comes back to the clone.
if [[ -d $work/src/dist ]]; then
    rm -rf "$clone/dist"
    cp -r "$work/src/dist" "$clone/dist"
fi

left=$(awk -v p="$root" '$5 == p || index($5, p "/") == 1' /proc/self/mountinfo)
if [[ -n $left ]]; then
    echo "test-root.sh: mounts left below $root:" >&2
    printf '%s\n' "$left" >&2
    status=1
fi
exit "$status"
