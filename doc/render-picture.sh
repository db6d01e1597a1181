#!/bin/sh
# Renders the README's picture again: runs the bundled example board with
# the built qxlst in a scratch folder, makes the web page of its colour
# listing with `qxlst --html NEWANSI.TXT`, and has headless Chromium take a
# screenshot of that page. Writes doc/listing.png and doc/listing.png.sha256
# (the SHA-256 of the page, which the test ReadmePicture compares with the
# page that the example makes now).
#
# Usage, from the source folder after a build: doc/render-picture.sh [BUILD_DIR]
# (BUILD_DIR defaults to build, the folder of `make run` and `make test`).
# Needs Debian's chromium (apt-get install chromium); shrinks the picture
# with pngquant and optipng where they are installed.
set -eu

doc=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$doc")
build=${1:-build}
qxlst=$(cd "$build" && pwd)/qxlst
browser=${CHROMIUM:-chromium}
[ -x "$qxlst" ] || { echo "render-picture.sh: no qxlst in $build: build first" >&2; exit 1; }
command -v "$browser" >/dev/null ||
  { echo "render-picture.sh: $browser is not installed (apt-get install chromium)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for name in QXLST.CFG UPLOADS.LST HEADER.ANS FOOTER.ANS; do
  cp "$source_dir/examples/$name" "$work/"
done
(cd "$work" && "$qxlst" QXLST.CFG > run.log) ||
  { cat "$work/run.log" >&2; echo "render-picture.sh: the example run failed" >&2; exit 1; }
(cd "$work" && "$qxlst" --html NEWANSI.TXT > NEWANSI.html)

# The page's <pre> (src/view/web_page.cpp) sets 16px type, a line height of
# 1.2 and a padding of 1em: the window is cut to its lines and 80 columns
# (DejaVu Sans Mono advances 1233/2048 of the type size).
lines=$(awk '/^<pre>/ { inside = 1; next } /^<\/pre>/ { inside = 0 } inside' \
          "$work/NEWANSI.html" | wc -l)
height=$(awk -v n="$lines" 'BEGIN { h = 32 + n * 16 * 1.2; printf "%d", (h == int(h)) ? h : int(h) + 1 }')
width=$(awk 'BEGIN { w = 32 + 80 * 16 * 1233 / 2048; printf "%d", int(w) + 1 }')

# As root Chromium runs only without its sandbox; the page runs no script.
sandbox=
[ "$(id -u)" -ne 0 ] || sandbox=--no-sandbox
"$browser" --headless $sandbox --disable-gpu --hide-scrollbars \
  --force-device-scale-factor=1 --window-size="$width,$height" \
  --screenshot="$work/listing.png" "file://$work/NEWANSI.html" \
  > "$work/chromium.log" 2>&1 ||
  { cat "$work/chromium.log" >&2; exit 1; }
[ -s "$work/listing.png" ] ||
  { cat "$work/chromium.log" >&2; echo "render-picture.sh: no screenshot" >&2; exit 1; }

if command -v pngquant >/dev/null; then
  pngquant --quality=70-95 --speed 1 --force --output "$work/small.png" \
    "$work/listing.png" && mv "$work/small.png" "$work/listing.png"
fi
if command -v optipng >/dev/null; then
  optipng -quiet -o7 "$work/listing.png"
fi

cp "$work/listing.png" "$doc/listing.png"
{
  echo "# SHA-256 of the web page that listing.png shows: \`qxlst --html NEWANSI.TXT\`"
  echo "# after a run of the bundled example board (examples/), made by"
  echo "# doc/render-picture.sh; the test ReadmePicture compares it with today's page."
  (cd "$work" && sha256sum NEWANSI.html)
} > "$doc/listing.png.sha256"
echo "doc/listing.png: ${width}x${height}, $(wc -c < "$doc/listing.png") bytes"
cat "$doc/listing.png.sha256"
