#!/usr/bin/env bash
# Browser tests: the built page in Debian's Chromium (playwright-core drives it), its
# bridge connected over loopback to the real core in build/velkin-test-server with a
# fresh database per test. Screenshots go to test-output/browser/.
set -euo pipefail
cd "$(dirname "$0")/../.."
for f in build/velkin-test-server ui/dist/index.html ui/node_modules/playwright-core; do
  if [ ! -e "$f" ]; then
    echo "browser: $f is missing (script/bootstrap and script/build make it)" >&2
    exit 1
  fi
done
if [ ! -x /usr/bin/chromium ]; then
  echo "browser: /usr/bin/chromium is missing (script/bootstrap installs it)" >&2
  exit 1
fi
rm -rf test-output/browser
cd ui
exec timeout 600 npm run --silent test:browser
