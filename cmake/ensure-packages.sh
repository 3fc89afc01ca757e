# Shared by the tool scripts (cmake/windows-tools.sh, cmake/host-tools.sh,
# fuzz/fuzz-tools.sh): installs the Debian packages a build needs when
# something is missing. Sourced, not run; the caller defines missing(),
# which prints what is absent one item a line and nothing when all is there.
#
# ensure_packages LABEL PACKAGES SETUP APT_OPTIONS [AFTER]
#   LABEL        what the packages are for, for the messages
#   PACKAGES     the packages to install
#   SETUP        a command to run before apt-get update, or ""
#   APT_OPTIONS  extra options of apt-get install, or ""
#   AFTER        a command to run after installing, before looking again
# Returns (exits) 0 when nothing is missing, installing first as root;
# otherwise names the packages and exits 1. Installs by several scripts at
# once (make -j) take turns on a lock, and apt-get waits for dpkg's own.
ensure_packages() {
    label=$1 packages=$2 setup=$3 apt_options=$4 after=${5:-}
    absent=$(missing)
    [ -z "$absent" ] && exit 0

    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
        if command -v flock >/dev/null 2>&1; then
            { exec 8>/run/lock/brivanto-packages.lock; } 2>/dev/null ||
                exec 8>/tmp/brivanto-packages.lock
            flock 8
            # Another script may have installed them meanwhile.
            absent=$(missing)
            [ -z "$absent" ] && exit 0
        fi
        echo "$label: missing" $absent >&2
        echo "installing: $packages" >&2
        { [ -z "$setup" ] || $setup; } &&
        apt-get -o DPkg::Lock::Timeout=600 update &&
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 \
            install -y $apt_options $packages || {
            echo "could not install: $packages" >&2
            exit 1
        }
        [ -z "$after" ] || $after
        absent=$(missing)
        [ -z "$absent" ] && exit 0
        echo "still missing after installing:" $absent >&2
        exit 1
    fi

    echo "$label: missing" $absent >&2
    echo "Install them as root, then run make again:" >&2
    [ -z "$setup" ] || echo "    $setup" >&2
    echo "    apt-get update" >&2
    echo "    apt-get install -y ${apt_options:+$apt_options }$packages" >&2
    exit 1
}
