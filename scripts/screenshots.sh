#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the README's pictures of the browser and the file set editor again, from the
# end-to-end tests that take them, in a profile that reads like a user's (/home/yuki), and
# copies them to docs/. Needs root (the profile lies on a private /home, see tests/sandbox.sh).
# Look at every picture before committing it.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build-test)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-test}
cmake --build "$build" --target Vorelt test_browser_e2e test_seteditor_e2e -j2 >/dev/null
export VORELT_SANDBOX_HOME=/home/yuki
(cd "$build" && ctest -R '^(test_browser_e2e|test_seteditor_e2e)$' --output-on-failure)
for shot in test_browser_e2e/browser-full.png test_browser_e2e/browser-strip.png \
            test_seteditor_e2e/seteditor-folder.png test_seteditor_e2e/seteditor-archive.png; do
    cp "$build/test-output/$shot" "$top/docs/"
done
echo "screenshots: docs/browser-full.png, browser-strip.png, seteditor-folder.png, seteditor-archive.png"
