# Shared by the bench scripts (sourced): a Release build of sorvane-cli, a
# corpus copied from a real source tree, and timing helpers.
#   bench_setup FILES [FOLDER...]   sets root, build, cli, work, corpus, count, bytes:
#                       the corpus ($work/include) is the first FILES regular files
#                       of the folders (default /usr/include), in byte order of
#                       their paths: the first folder's at its top, each later
#                       one's in a subfolder named after it
#   build_base REV      sorvane-cli of commit REV in build-bench-REV; sets old_build, old_cli

bench_setup() {
    local files=$1 folders=("${@:2}")
    ((${#folders[@]})) || folders=(/usr/include)
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    build="$root/build-bench"
    work=$(mktemp -d "${TMPDIR:-/tmp}/sorvane-bench-XXXXXX")
    trap 'rm -rf "$work"' EXIT
    # The backups' file indexes stay with the run, out of the user's cache.
    export XDG_CACHE_HOME="$work/cache"
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # Quiet unless the build fails: then its last lines say why.
    if ! { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORVANE_GUI=OFF -DSORVANE_TESTS=OFF \
        "${launcher[@]}" && cmake --build "$build" --target sorvane-cli; } >"$work/build.log" 2>&1; then
        tail -n 20 "$work/build.log" >&2
        return 1
    fi
    cli="$build/src/cli/sorvane-cli"

    # The corpus: regular files of a real source tree, copied so every tool reads the same bytes.
    corpus="$work/include"
    mkdir -p "$corpus"
    local left=$files into=$corpus i
    for ((i = 0; i < ${#folders[@]} && left > 0; i++)); do
        ((i == 0)) || into="$corpus/$(basename "${folders[i]}")"
        mkdir -p "$into"
        (cd "${folders[i]}" && find . -type f | LC_ALL=C sort >"$work/list" && head -n "$left" "$work/list" |
            xargs -r -d '\n' cp -p --parents -t "$into")
        left=$((files - $(find "$corpus" -type f | wc -l)))
    done
    count=$(find "$corpus" -type f | wc -l)
    bytes=$(du -sb "$corpus" | cut -f1)
}

# Runs a command and prints "wall cpu" in milliseconds.
timed() {
    local TIMEFORMAT='%3R %3U %3S' line
    line=$({ time "$@" >/dev/null; } 2>&1)
    awk '{ printf "%d %d\n", $1 * 1000, ($2 + $3) * 1000 }' <<<"$line"
}

# Median of column $1 of the remaining arguments ("wall cpu" pairs).
median() {
    local column=$1
    shift
    printf '%s\n' "$@" | awk -v c="$column" '{print $c}' | sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'
}

# The command line at an earlier commit, built once beside this tree from `git archive`.
build_base() {
    local base=$1
    old_build="$root/build-bench-$base"
    if [[ ! -x "$old_build/src/cli/sorvane-cli" ]]; then
        mkdir -p "$work/old-$base" && git -C "$root" archive "$base" | tar -x -C "$work/old-$base"
        cmake -S "$work/old-$base" -B "$old_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORVANE_GUI=OFF \
            -DSORVANE_TESTS=OFF "${launcher[@]}" >/dev/null
        cmake --build "$old_build" --target sorvane-cli >/dev/null
    fi
    old_cli="$old_build/src/cli/sorvane-cli"
}
