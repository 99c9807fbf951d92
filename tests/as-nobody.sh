#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs a command as the user nobody, for the cases about permissions that the suite runs as root.
# A clone may lie below a directory that nobody may not enter (Debian's /root has mode 0700):
# there the command runs in a mount namespace of its own in which that directory is replaced by
# one that holds only the paths nobody must reach, bound at their own paths (so the build tree's
# absolute paths hold); of that directory nobody sees just those paths.
#
#   as-nobody.sh [--reach PATH]... COMMAND [ARG]...
#       COMMAND as nobody; each PATH (and what lies below it) reachable at its own path
#   as-nobody.sh --suite BUILD_DIR --test-dir SCRATCH [CTEST_ARG]...
#       ctest as nobody over BUILD_DIR: SCRATCH (new or empty) holds a CTestTestfile that includes
#       the build tree, ctest's Testing/ folder and nobody's HOME and TMPDIR, since nobody may
#       only read the build tree; the source tree, the build tree and SCRATCH are reached
#   as-nobody.sh --root-only-parent DIR [KEEP]... -- COMMAND [ARG]...
#       (for the tests) COMMAND as the caller, in a mount namespace of its own in which the
#       parent of DIR is a directory only root may enter (mode 0700, as /root is) that holds
#       DIR alone (and each KEEP below it): a clone under /root, without building it anew there
#
# Needs root; the namespaces need util-linux's unshare.
set -euo pipefail

die() {
  echo "as-nobody.sh: $*" >&2
  exit 2
}
[ "$(id -u)" -eq 0 ] || die "needs root (it drops to nobody)"
drop=(setpriv --reuid=nobody --regid=nogroup --clear-groups)

# The first directory on the way to PATH (PATH itself not counted) that nobody may not enter;
# nothing when there is none.
blocked() {
  local path=$1 dir="" part
  local -a parts
  IFS=/ read -ra parts <<<"${path#/}"
  for part in "${parts[@]:0:${#parts[@]}-1}"; do
    dir="$dir/$part"
    "${drop[@]}" test -x "$dir" || {
      echo "$dir"
      return 0
    }
  done
}

# overmount MODE DIR KEEP...: (inside a mount namespace) a new directory of MODE over DIR that
# holds the KEEP paths below DIR at their own paths, their parents made anew (mode 0755).
overmount() {
  local mode=$1 dir=$2 hold i=0 keep base
  shift 2
  # The KEEP paths wait in a directory outside DIR while DIR is covered.
  for base in /dev/shm /tmp /run; do [[ "$base" == "$dir"/* ]] || break; done
  hold=$(mktemp -d -p "$base")
  mount -t tmpfs -o mode=700 ver2-hold "$hold"
  for keep; do
    mkdir "$hold/$i"
    mount --bind "$keep" "$hold/$i"
    i=$((i + 1))
  done
  mount -t tmpfs -o "mode=$mode" ver2-reach "$dir"
  i=0
  for keep; do
    (umask 022 && mkdir -p "$keep")
    mount --move "$hold/$i" "$keep"
    i=$((i + 1))
  done
  umount "$hold"
  rmdir "$hold"
}

# The paths below DIR among the rest of the arguments.
below() {
  local dir=$1 p
  shift
  for p; do [[ "$p" == "$dir"/* ]] && echo "$p"; done
}

# reach_and_run PATH... -- COMMAND...: (inside a mount namespace) makes each PATH reachable for
# nobody, then runs COMMAND as nobody. A PATH below several closed directories takes one round each.
reach_and_run() {
  local -a paths=()
  while [ "$1" != -- ]; do
    paths+=("$1")
    shift
  done
  shift
  local p dir
  for _ in 1 2 3 4 5 6 7 8; do
    dir=""
    for p in "${paths[@]}"; do
      dir=$(blocked "$p")
      [ -n "$dir" ] && break
    done
    [ -z "$dir" ] && exec "${drop[@]}" "$@"
    mapfile -t keep < <(below "$dir" "${paths[@]}")
    overmount 755 "$dir" "${keep[@]}"
  done
  die "could not make ${paths[*]} reachable for nobody"
}

# hide_and_run DIR KEEP... -- COMMAND...: (inside a mount namespace) the parent of DIR a
# directory only root may enter that holds DIR and the KEEP paths below it, then COMMAND as the
# caller.
hide_and_run() {
  local parent
  parent=$(dirname "$1")
  local -a keep=()
  while [ "$1" != -- ]; do
    [[ "$1" == "$parent"/* ]] && keep+=("$1")
    shift
  done
  shift
  overmount 700 "$parent" "${keep[@]}"
  exec "$@"
}

# The functions above, for a bash in a new mount namespace.
in_namespace() {
  unshare --mount --propagation private -- bash -c "set -euo pipefail
    $(declare -p drop)
    $(declare -f die blocked overmount below reach_and_run hide_and_run)
    \"\$@\"" as-nobody "$@"
}

case "${1:-}" in
  --root-only-parent)
    shift
    dirs=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
      dirs+=("$(realpath "$1")")
      shift
    done
    [ $# -gt 1 ] && [ ${#dirs[@]} -gt 0 ] || die "usage: --root-only-parent DIR [KEEP]... -- COMMAND"
    shift
    in_namespace hide_and_run "${dirs[@]}" -- "$@"
    ;;
  --suite)
    [ $# -ge 4 ] && [ "$3" = --test-dir ] || die "usage: --suite BUILD_DIR --test-dir SCRATCH [CTEST_ARG]..."
    build=$(realpath "$2") scratch=$4
    shift 2
    source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
    [ -n "$source_dir" ] || die "$build is no configured build tree"
    [ ! -e "$scratch" ] || rmdir "$scratch" 2>/dev/null || die "$scratch is not new or empty"
    mkdir -p "$scratch/home" "$scratch/tmp"
    scratch=$(realpath "$scratch")
    echo "subdirs(\"$build\")" >"$scratch/CTestTestfile.cmake"
    chown -R nobody:nogroup "$scratch"
    "$0" --reach "$source_dir" --reach "$build" --reach "$scratch" \
      env -u XDG_RUNTIME_DIR HOME="$scratch/home" TMPDIR="$scratch/tmp" ctest "$@"
    ;;
  *)
    paths=()
    while [ "${1:-}" = --reach ]; do
      [ $# -ge 2 ] || die "--reach needs a path"
      # A path that does not exist has nothing to bind (nobody could not make it either).
      [ -e "$2" ] && paths+=("$(realpath "$2")")
      shift 2
    done
    [ $# -gt 0 ] || die "usage: [--reach PATH]... COMMAND [ARG]..."
    closed=""
    for p in "${paths[@]}"; do [ -z "$(blocked "$p")" ] || closed=1; done
    # Where nobody reaches everything already, no namespace is needed.
    [ -n "$closed" ] || exec "${drop[@]}" "$@"
    in_namespace reach_and_run "${paths[@]}" -- "$@"
    ;;
esac
