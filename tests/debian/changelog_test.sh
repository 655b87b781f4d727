#!/bin/bash
# debian/changelog's latest entry is this release: project()'s version and the
# release date of cmake/packaging.cmake, which the manual pages and the
# metainfo carry, while the package's time stamps come from the changelog.
#   changelog_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
version=$(sed -n 's/^project([^)]* VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
date=$(sed -n 's/^set(KORVEL_RELEASE_DATE \([0-9-]*\))$/\1/p' "$source_dir/cmake/packaging.cmake")
entry_version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
entry_date=$(date -u -d "$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Date)" +%F)
failures=0
if [[ ${entry_version%-*} != "$version" ]]; then
  echo "debian/changelog's latest entry is version $entry_version; project() says $version" >&2
  failures=1
fi
if [[ $entry_date != "$date" ]]; then
  echo "debian/changelog's latest entry is of $entry_date; cmake/packaging.cmake's release date is $date" >&2
  failures=1
fi
((failures == 0)) && echo "debian/changelog's latest entry is version $version of $date"
exit $failures
