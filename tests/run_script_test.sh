#!/usr/bin/env bash
# The start command's shortcuts: the first start installs packages,
# configures and builds in the repository, and starts the editor in the
# caller's folder; a second start with nothing changed neither checks
# packages nor configures, only asks ninja (which has nothing to do) and
# starts the editor. cmake, dpkg-query, apt-get and sudo are stand-ins that
# write what they were asked into a log.
# Usage: run_script_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}

tree=$work/tree
mkdir -p "$tree" "$work/fake"
cp -r "$source_dir/scripts" "$tree/scripts"
log=$work/log

cat > "$work/fake/cmake" <<'FAKE'
#!/usr/bin/env bash
echo "cmake $*" >> "$FAKE_LOG"
if [ "$1" = "--build" ]; then
  mkdir -p "$2/bin"
  printf '#!/bin/sh\necho "scrivane in $PWD: $*" >> "%s"\n' "$FAKE_LOG" > "$2/bin/scrivane"
  chmod +x "$2/bin/scrivane"
  exit 0
fi
while [ $# -gt 0 ]; do
  case $1 in -B) build=$2; shift ;; esac
  shift
done
mkdir -p "$build"
touch "$build/build.ninja"
echo "SCRIVANE_TESTS:BOOL=OFF" > "$build/CMakeCache.txt"
FAKE
cat > "$work/fake/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
echo "dpkg-query ${*: -1}" >> "$FAKE_LOG"
# Every package is installed but those named in $FAKE_MISSING.
[[ " ${FAKE_MISSING:-} " == *" ${*: -1} "* ]] || printf 'install ok installed'
FAKE
cat > "$work/fake/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "apt-get $*" >> "$FAKE_LOG"
# An update that meets the lists' lock taken a moment before: it fails, and
# the lock is held until the next look.
if [[ " $* " == *" update "* && -e $FAKE_STATE/update-fails ]]; then
  rm "$FAKE_STATE/update-fails"
  echo "/var/lib/apt/lists/lock apt-get 4343" > "$FAKE_STATE/held"
  exit 100
fi
FAKE
cat > "$work/fake/lslocks" <<'FAKE'
#!/usr/bin/env bash
# A lock named in $FAKE_STATE/held is reported once, then let go.
echo "lslocks" >> "$FAKE_LOG"
if [ -e "$FAKE_STATE/held" ]; then
  cat "$FAKE_STATE/held"
  rm "$FAKE_STATE/held"
fi
FAKE
printf '#!/bin/sh\necho "sudo $*" >> "$FAKE_LOG"\nexec "$@"\n' > "$work/fake/sudo"
chmod +x "$work/fake"/*
mkdir -p "$work/state"
export FAKE_LOG=$log FAKE_STATE=$work/state PATH="$work/fake:$PATH"

# The user starts it from a folder of their own.
caller=$work/caller
mkdir -p "$caller"
start() { : > "$log"; (cd "$caller" && bash "$tree/scripts/run.sh" "$@") > "$work/out" 2>&1; }
logged() { grep -q -- "$1" "$log"; }
not_logged() { ! grep -q -- "$1" "$log"; }

start a.txt
check "first start checks the run packages" logged "dpkg-query qt6-base-dev"
check "first start checks no test package" not_logged "dpkg-query libgtest-dev"
check "first start configures without tests" logged "cmake -S . -B build .*-DSCRIVANE_TESTS=OFF"
check "first start builds everything" logged "cmake --build build$"
check "first start opens the file in the caller's folder" logged "scrivane in $caller: a.txt$"

start b.txt
check "second start checks no packages" not_logged "dpkg-query"
check "second start does not configure" not_logged "cmake -S"
check "second start asks the build to catch up" logged "cmake --build build$"
check "second start opens the editor" logged "scrivane in $caller: b.txt$"

# The editor starts in the caller's folder with the arguments as they were
# given: names there are the caller's files, and so are its working folder,
# new documents and Save As.
start /B "/D=[save]" /P=my.pro /X=x.xml /U=ann sub/c.txt /etc/hosts -- /B d.txt
check "the editor gets the arguments as given, in the caller's folder" \
  logged "scrivane in $caller: /B /D=\[save\] /P=my.pro /X=x.xml /U=ann sub/c.txt /etc/hosts -- /B d.txt$"

echo "# a package added" >> "$tree/scripts/packages/base.txt"
echo "extra-package" >> "$tree/scripts/packages/base.txt"
start
check "a changed package list is checked again" logged "dpkg-query extra-package"
check "a changed package list does not configure" not_logged "cmake -S"
start
check "and then the stamp holds again" not_logged "dpkg-query"

echo "SCRIVANE_TESTS:BOOL=ON" > "$tree/build/CMakeCache.txt"
start
check "a build folder configured with tests is configured for running" logged "cmake -S . -B build"
rm "$tree/build/build.ninja"
start
check "a build folder without build.ninja is configured" logged "cmake -S . -B build"

# The package manager's lock, held by the automatic upgrade of a fresh
# machine: setup waits for it and says so, and asks apt to wait for the dpkg
# lock too; an update that meets the lists' lock after the look waits and
# runs again.
setup() { : > "$log"; FAKE_MISSING=extra-package bash "$tree/scripts/setup.sh" > "$work/out" 2>&1; }
echo "/var/lib/dpkg/lock-frontend unattended-upgr 4242" > "$work/state/held"
setup
check "setup waits for a held lock and ends well" test $? -eq 0
check "setup says what it waits for" \
  grep -q "waiting for the package manager: unattended-upgr (process 4242) holds /var/lib/dpkg/lock-frontend" "$work/out"
check "apt updates only once the lock is free" test "$(grep -m1 -n 'update' "$log" | cut -d: -f1)" -gt 2
check "apt waits for the dpkg lock" logged "apt-get -o DPkg::Lock::Timeout=[0-9]* install -y --no-install-recommends .*extra-package"
touch "$work/state/update-fails"
setup
check "an update that met the lock waits and runs again" test "$(grep -c 'apt-get .* update' "$log")" -eq 2
check "and says what it waited for" grep -q "apt-get (process 4343) holds /var/lib/apt/lists/lock" "$work/out"
check "then installs" logged "apt-get .* install .*extra-package"

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
