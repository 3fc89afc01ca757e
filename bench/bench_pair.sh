#!/bin/sh
# bench_pair.sh - this tree's export against another commit's, timed in one
# process by each native bench (`make bench-pair OTHER=...`).
#
#   sh bench/bench_pair.sh OTHER BENCH BENCH32 [--benchmark_* flags]
#
# OTHER is a commit (anything `git rev-parse` takes: a hash, a branch,
# HEAD~1) or the folder of another source tree of the module. A commit is
# checked out once, detached, in a scratch worktree, build/pair/HASH/src
# (`git worktree add`; `git worktree remove` it, or delete build/pair and
# `git worktree prune`); a folder is built as it is, and nothing is
# written into it. Either is configured twice, with its own linux and
# bench32 presets, into build/pair/NAME/linux and build/pair/NAME/bench32,
# for the module alone (BRIVANTO_TESTS, BRIVANTO_BENCH off), and its
# brivanto.so built there. Then BENCH (this tree's x86-64 brivanto-bench)
# and BENCH32 (its bench32 one) each run with --other= the other
# brivanto.so of their own kind and the flags given: the bench compares
# the two modules' files at every size and stops on any difference, then
# times both exports with the rest, and ends on a line a size of the two
# medians' ratio (bench/bench_export.cpp). Run from the top of the tree.
set -eu

usage="usage: sh bench/bench_pair.sh OTHER BENCH BENCH32 [--benchmark_* flags]"
other=${1:?$usage}
bench=${2:?$usage}
bench32=${3:?$usage}
shift 3

if [ -d "$other" ] && [ -f "$other/CMakeLists.txt" ]; then
    src=$(cd "$other" && pwd)
    name=tree-$(basename "$src")
    echo "bench_pair.sh: the other module from the source folder $src"
else
    sha=$(git rev-parse --verify --quiet "$other^{commit}") || {
        echo "bench_pair.sh: '$other' is neither a commit nor a source folder" >&2
        exit 1
    }
    name=$(git rev-parse --short=12 "$sha")
    src=build/pair/$name/src
    if [ ! -f "$src/CMakeLists.txt" ]; then
        mkdir -p "build/pair/$name"
        git worktree add --detach "$src" "$sha"
    fi
    echo "bench_pair.sh: the other module from commit $name" \
        "($(git log -1 --format=%s "$sha"))"
fi

# Configures and builds the other tree's module with preset $1 into
# build/pair/$name/$1 and prints the path of its brivanto.so.
build_other() {
    dir=build/pair/$name/$1
    cmake -S "$src" --preset "$1" -B "$dir" -DBRIVANTO_TESTS=OFF \
        -DBRIVANTO_BENCH=OFF -DBRIVANTO_FUZZ=OFF >"$dir.configure.log" 2>&1 || {
        cat "$dir.configure.log" >&2
        echo "bench_pair.sh: configuring $src with its $1 preset failed" >&2
        return 1
    }
    cmake --build "$dir" --target brivanto -j "${JOBS:-2}" >"$dir.build.log" 2>&1 || {
        cat "$dir.build.log" >&2
        echo "bench_pair.sh: building $src's module ($1 preset) failed" >&2
        return 1
    }
    test -f "$dir/bin/brivanto.so" || {
        echo "bench_pair.sh: no $dir/bin/brivanto.so after the build" >&2
        return 1
    }
    echo "$(pwd)/$dir/bin/brivanto.so"
}

mkdir -p "build/pair/$name"
module=$(build_other linux)
module32=$(build_other bench32)

uptime || true
echo "==== x86-64 (linux preset) against $module ===="
"$bench" --other="$module" "$@"
uptime || true
echo "==== 32-bit x86, the DLL's i586/x87 code generation (bench32 preset) against $module32 ===="
"$bench32" --other="$module32" "$@"
uptime || true
