#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; quiet when all are present.
set -euo pipefail
PACKAGES=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-odbc
  sqlite3 libsqlite3-dev libsodium-dev unixodbc-dev tdsodbc libxlsxwriter-dev sqlfluff
  libgtest-dev libgmock-dev libbenchmark-dev
  python3-openpyxl
  dpkg-dev help2man qt6-translations-l10n fonts-noto-cjk
  clang libclang-rt-14-dev
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]} (apt-get; a few minutes on a fresh machine)"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# FreeTDS registered with unixODBC under the name the connection strings use.
if ! odbcinst -q -d -n FreeTDS >/dev/null 2>&1; then
  printf '[FreeTDS]\nDescription=TDS driver (Sybase/MS SQL)\nDriver=libtdsodbc.so\nSetup=libtdsS.so\n' >/tmp/parlour-freetds.ini
  odbcinst -i -d -f /tmp/parlour-freetds.ini >/dev/null
  rm -f /tmp/parlour-freetds.ini
fi
