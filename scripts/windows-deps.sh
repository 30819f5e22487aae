#!/usr/bin/env bash
# Installs what the Windows build needs, from Debian packages only: the
# mingw-w64 cross compiler, Wine to run the tests, Debian's mingw zlib, and
# the header-only libraries. The libraries Debian has no mingw package of
# (RE2, libsodium, libcurl with the Windows TLS back end, libpng, libqrencode,
# GoogleTest) are
# cross-built from Debian 12's own source packages into FOLDER/prefix
# (default build/windows-deps). Each one built is remembered by its version,
# so running this again builds nothing.
#
#   bash scripts/windows-deps.sh [FOLDER]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-$root/build/windows-deps}" && cd "${1:-$root/build/windows-deps}" && pwd)"
prefix="$out/prefix"
jobs="${KV_JOBS:-2}"
host=x86_64-w64-mingw32

# The upstream versions Debian 12 ships, the same as its Linux libraries;
# the newest Debian revision of each (security fixes included) is built.
re2_upstream=20220601
sodium_upstream=1.0.18
curl_upstream=7.88.1
png_upstream=1.6.39
qrencode_upstream=4.1.1

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev
  wine64 dpkg-dev cmake ninja-build ccache
  libboost1.81-dev nlohmann-json3-dev libfmt-dev googletest
  unicode-data python3-six perl autoconf automake libtool
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Source packages come from the machine's Debian entry: the one signed with
# Debian's archive key gets deb-src beside deb on its Types line.
add_source_types() {
  local changed=0 f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    grep -q 'debian-archive-keyring' "$f" || continue
    if grep -qE '^Types:[[:space:]]*deb[[:space:]]*$' "$f"; then
      $sudo sed -i -E 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb deb-src/' "$f"
      changed=1
    fi
  done
  if [ "$changed" = 1 ] || ! apt-cache showsrc re2 2>/dev/null | grep -q '^Package:'; then
    $sudo apt-get update -q
  fi
}

stamp() { echo "$prefix/.built/$1"; }
built() { [ -f "$(stamp "$1")" ]; }
mark_built() { mkdir -p "$prefix/.built"; touch "$(stamp "$1")"; }

# fetch NAME VERSION: unpacks Debian's source package into $out/src and
# prints the folder. Should a mirror lack Debian's own changes (the
# .debian.tar), the upstream tarball it did fetch is unpacked, with a warning.
fetch() {
  local name="$1" version="$2" dir="$out/src/$1-$2" work="$out/src/fetch-$1"
  if [ ! -d "$dir" ]; then
    rm -rf "$work" && mkdir -p "$work"
    if ! (cd "$work" && apt-get source -q --only-source "$name=$version" >&2); then
      local orig
      orig="$(find "$work" -maxdepth 1 -name '*.orig.tar.*' | head -n1)"
      [ -n "$orig" ] || { echo "Could not fetch the source of $name $version" >&2; return 1; }
      echo "warning: Debian's changes to $name $version could not be fetched; building its upstream source" >&2
      find "$work" -mindepth 1 -maxdepth 1 -type d -exec rm -rf {} +
      tar -xf "$orig" -C "$work"
    fi
    local unpacked
    unpacked="$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n1)"
    mv "$unpacked" "$dir"
    rm -rf "$work"
  fi
  echo "$dir"
}

toolchain="$root/cmake/mingw-w64.cmake"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cross_cmake() {  # cross_cmake SOURCE BUILD [cmake options...]
  local src="$1" bld="$2"; shift 2
  cmake -S "$src" -B "$bld" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" "${launcher[@]}" \
    -DKV_WINDOWS_DEPS="$out" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  nice -n 19 cmake --build "$bld" -j "$jobs"
  cmake --install "$bld" >/dev/null
}

# source_version NAME UPSTREAM: the newest version of Debian's source
# package NAME whose upstream part is UPSTREAM that this machine's mirror
# holds whole (a security revision may be listed before the mirror has it);
# else the newest one listed.
source_version() {
  local versions v probe
  versions="$(apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' |
              grep -E "^([0-9]+:)?$2[+-]" | sort -Vr || true)"
  [ -n "$versions" ] || { echo "Debian has no source of $1 $2 here" >&2; return 1; }
  probe="$(mktemp -d)"
  for v in $versions; do
    if (cd "$probe" && apt-get source -q --only-source --download-only "$1=$v" >/dev/null 2>&1); then
      rm -rf "$probe"; echo "$v"; return 0
    fi
    rm -rf "${probe:?}"/*
  done
  rm -rf "$probe"
  echo "$versions" | head -n1
}

# The versions last built, so that a second run needs no package lists.
versions_file="$prefix/.built/versions"
if [ -f "$versions_file" ]; then
  # shellcheck source=/dev/null
  . "$versions_file"
fi
if [ -z "${re2_version:-}" ] || [ -z "${sodium_version:-}" ] || [ -z "${curl_version:-}" ] ||
   [ -z "${png_version:-}" ] || [ -z "${qrencode_version:-}" ] ||
   ! built "re2-$re2_version" || ! built "libsodium-$sodium_version" || ! built "curl-$curl_version" ||
   ! built "libpng-$png_version" || ! built "qrencode-$qrencode_version"; then
  add_source_types
  re2_version="$(source_version re2 "$re2_upstream")"
  sodium_version="$(source_version libsodium "$sodium_upstream")"
  curl_version="$(source_version curl "$curl_upstream")"
  png_version="$(source_version libpng1.6 "$png_upstream")"
  qrencode_version="$(source_version qrencode "$qrencode_upstream")"
fi
mkdir -p "$prefix/include" "$prefix/lib"

# Header-only libraries: the Linux development packages' headers, seen from
# the cross build through links (never all of /usr/include).
for h in boost nlohmann fmt; do
  ln -sfn "/usr/include/$h" "$prefix/include/$h"
done

if ! built "re2-$re2_version"; then
  echo "== RE2 $re2_version"
  src="$(fetch re2 "$re2_version")"
  # Debian's source leaves out the generated tables: made from unicode-data,
  # as Debian's own build does.
  (cd "$src" && perl re2/make_perl_groups.pl > re2/perl_groups.cc &&
   python3 re2/make_unicode_groups.py > re2/unicode_groups.cc &&
   python3 re2/make_unicode_casefold.py > re2/unicode_casefold.cc)
  cross_cmake "$src" "$out/build/re2" -DRE2_BUILD_TESTING=OFF
  mark_built "re2-$re2_version"
fi

if ! built "libsodium-$sodium_version"; then
  echo "== libsodium $sodium_version"
  src="$(fetch libsodium "$sodium_version")"
  [ -x "$src/configure" ] || (cd "$src" && autoreconf -fi >/dev/null 2>&1)
  rm -rf "$out/build/libsodium" && mkdir -p "$out/build/libsodium"
  (cd "$out/build/libsodium" &&
   "$src/configure" -q --host=$host --prefix="$prefix" --disable-shared --enable-static \
     --disable-dependency-tracking CC="ccache $host-gcc-posix" &&
   nice -n 19 make -s -j "$jobs" && make -s install)
  mark_built "libsodium-$sodium_version"
fi

if ! built "curl-$curl_version"; then
  echo "== curl $curl_version (Schannel)"
  src="$(fetch curl "$curl_version")"
  cross_cmake "$src" "$out/build/curl" \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DHTTP_ONLY=ON -DCURL_DISABLE_LDAP=ON \
    -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBSSH2=OFF \
    -DCURL_USE_LIBPSL=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DENABLE_UNICODE=ON \
    -DCURL_ZLIB=ON -DCURL_STATIC_CRT=OFF -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none
  mark_built "curl-$curl_version"
fi

# libpng and libqrencode: the phone page's QR code picture.
if ! built "libpng-$png_version"; then
  echo "== libpng $png_version"
  src="$(fetch libpng1.6 "$png_version")"
  cross_cmake "$src" "$out/build/libpng" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DPNG_BUILD_ZLIB=OFF -DZLIB_LIBRARY=/usr/$host/lib/libz.a \
    -DZLIB_INCLUDE_DIR=/usr/$host/include -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON
  mark_built "libpng-$png_version"
fi

if ! built "qrencode-$qrencode_version"; then
  echo "== libqrencode $qrencode_version"
  src="$(fetch qrencode "$qrencode_version")"
  cross_cmake "$src" "$out/build/qrencode" -DWITH_TOOLS=OFF -DWITH_TESTS=OFF -DWITHOUT_PNG=ON
  mark_built "qrencode-$qrencode_version"
fi

gtest_version="$(dpkg-query -W -f='${Version}' googletest)"
if ! built "googletest-$gtest_version"; then
  echo "== GoogleTest $gtest_version"
  cross_cmake /usr/src/googletest "$out/build/googletest" -Dgtest_disable_pthreads=OFF
  mark_built "googletest-$gtest_version"
fi

printf 're2_version=%q\nsodium_version=%q\ncurl_version=%q\npng_version=%q\nqrencode_version=%q\n' \
  "$re2_version" "$sodium_version" "$curl_version" "$png_version" "$qrencode_version" > "$versions_file"
echo "Windows libraries ready in $prefix"
