#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The local web page in a real browser: the sample generator writes
# WEB/ORVANE.HTM; headless Chromium loads it and reports every picture and
# stylesheet it loaded, every link is a local file that exists (help pages
# followed through), and a screenshot of the whole page shows it drawn.
set -euo pipefail

build="${ORVANE_BUILD_DIR:?}"
evidence="${ORVANE_EVIDENCE_DIR:-$build/evidence}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

browser="$(command -v chromium || true)"
[ -n "$browser" ] || fail "chromium is not installed (scripts/install-deps.sh installs it)"

export XDG_DATA_HOME="$work/xdg" XDG_CONFIG_HOME="$work/xdg-config" QT_QPA_PLATFORM=offscreen
# As on a machine that already has its sample database: --if-missing then
# writes only the web page (the full run writes the same files, and
# tests/e2e/sample_content.sh covers it), which keeps this test quick.
mkdir -p "$work/data"
: >"$work/data/ORV.MDB"
"$build/orvane-sample" --if-missing --data "$work/data" --windir "$work/win" | grep -q "web page brought up to date" ||
  fail "generator did not write the web page"
web="$work/data/WEB"
page="$web/ORVANE.HTM"
[ -f "$page" ] || fail "no $page"

run_browser() { # run_browser ARGS...: a fresh profile each time, no network services
  rm -rf "$work/profile"
  timeout 120 "$browser" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$work/profile" --hide-scrollbars "$@" 2>>"$work/browser.log"
}

# The page in a frame of a harness page that, once everything has loaded,
# writes down what the browser made of it. File pages may read each other
# only with --allow-file-access-from-files.
cat >"$work/harness.html" <<EOF
<!DOCTYPE html>
<html><body>
<iframe id="page" src="file://$page" style="width:1280px;height:900px"></iframe>
<pre id="result"></pre>
<script>
window.addEventListener('load', () => {
  const doc = document.getElementById('page').contentDocument;
  const r = {images: [], sheets: [], links: [], ids: [], fetched: [], height: 0, background: ''};
  for (const img of doc.images)
    r.images.push({src: img.src, loaded: img.complete && img.naturalWidth > 0,
                   w: img.naturalWidth, h: img.naturalHeight,
                   attrW: Number(img.getAttribute('width')), attrH: Number(img.getAttribute('height'))});
  for (const l of doc.querySelectorAll('link[href]')) {
    let rules = -1;
    if (l.rel === 'stylesheet') { try { rules = l.sheet.cssRules.length; } catch (e) { rules = -1; } }
    r.sheets.push({rel: l.rel, href: l.href, rules: rules});
  }
  for (const a of doc.querySelectorAll('a[href]')) r.links.push(a.href);
  for (const e of doc.querySelectorAll('[id]')) r.ids.push(e.id);
  // Fetches the browser timed, also those its stylesheet asked for.
  r.fetched = doc.defaultView.performance.getEntriesByType('resource').map(e => e.name);
  r.height = doc.documentElement.scrollHeight;
  r.background = doc.defaultView.getComputedStyle(doc.body).backgroundColor;
  document.getElementById('result').textContent = JSON.stringify(r);
});
</script>
</body></html>
EOF
run_browser --allow-file-access-from-files --virtual-time-budget=10000 --dump-dom \
  "file://$work/harness.html" >"$work/dom.html" || fail "chromium could not load the page"

height="$(python3 - "$work/dom.html" "$page" "$web" <<'EOF'
import html, json, os, re, sys
from html.parser import HTMLParser
from urllib.parse import urlsplit, unquote

dom, page, web = sys.argv[1:4]
m = re.search(r'<pre id="result">(.*?)</pre>', open(dom, encoding="utf-8").read(), re.S)
if not m or not m.group(1).strip():
    sys.exit("FAIL: the harness wrote no result (the page did not load)")
r = json.loads(html.unescape(m.group(1)))
errors = []

def local(url, where):
    """The file a file:// URL names, or None after noting why it is no good."""
    u = urlsplit(url)
    if u.scheme != "file":
        errors.append(f"{where}: {url} needs the network")
        return None
    path = unquote(u.path)
    if not os.path.realpath(path).startswith(os.path.realpath(web) + os.sep):
        errors.append(f"{where}: {url} lies outside the page's folder")
    if not os.path.isfile(path):
        errors.append(f"{where}: {url} does not exist")
        return None
    return path

if len(r["images"]) < 8:
    errors.append(f"only {len(r['images'])} images on the page")
for img in r["images"]:
    local(img["src"], "image")
    if not img["loaded"]:
        errors.append(f"image not shown: {img['src']}")
    elif img["attrW"] * img["h"] != img["attrH"] * img["w"]:
        errors.append(f"{img['src']} is {img['w']}x{img['h']}, the page lays it out as {img['attrW']}x{img['attrH']}")
sheets = [s for s in r["sheets"] if s["rel"] == "stylesheet"]
if not sheets:
    errors.append("no stylesheet")
for s in r["sheets"]:
    local(s["href"], s["rel"])
    if s["rel"] == "stylesheet" and s["rules"] <= 0:
        errors.append(f"stylesheet not loaded: {s['href']}")
# Chromium times only network fetches (not file:// ones): any entry here is
# something the page tried to get from the network.
for url in r["fetched"]:
    local(url, "fetched")
if r["background"] != "rgb(246, 244, 239)":
    errors.append(f"the stylesheet's page colour is not applied: {r['background']}")

# Links: the page's own anchors, and local files; help pages are followed
# through and their links checked the same way.
class Links(HTMLParser):
    def __init__(self):
        super().__init__()
        self.refs, self.ids = [], set()
    def handle_starttag(self, tag, attrs):
        for k, v in attrs:
            if k in ("href", "src") and v:
                self.refs.append(v)
            if k in ("id", "name") and v:
                self.ids.add(v)

def parse(path):
    p = Links()
    p.feed(open(path, encoding="utf-8").read())
    return p

page_ids = set(r["ids"])
todo, seen, help_pages = [], set(), 0
for href in r["links"]:
    u = urlsplit(href)
    path = local(href, "link")
    if path is None:
        continue
    if os.path.samefile(path, page):
        if u.fragment and u.fragment not in page_ids:
            errors.append(f"link to a missing anchor #{u.fragment}")
        continue
    todo.append(path)
if not any("/help/topics/" in p for p in todo):
    errors.append("the page links no help topic")
while todo:
    path = os.path.realpath(todo.pop())
    if path in seen:
        continue
    seen.add(path)
    if not path.endswith(".html"):
        continue
    help_pages += 1
    doc = parse(path)
    for ref in doc.refs:
        u = urlsplit(ref)
        if u.scheme or u.netloc:
            errors.append(f"{path}: {ref} needs the network")
            continue
        target = os.path.normpath(os.path.join(os.path.dirname(path), unquote(u.path))) if u.path else path
        if not os.path.isfile(target):
            errors.append(f"{path}: broken link {ref}")
            continue
        if u.fragment and target.endswith(".html") and u.fragment not in parse(target).ids:
            errors.append(f"{path}: no anchor #{u.fragment} in {ref}")
        todo.append(target)

for e in errors:
    print("FAIL:", e, file=sys.stderr)
if errors:
    sys.exit(1)
print(f"{len(r['images'])} images and {len(sheets)} stylesheet(s) loaded; {len(r['links'])} links on the page, "
      f"{help_pages} help pages reached, all local", file=sys.stderr)
print(r["height"])
EOF
)" || fail "the page as the browser loaded it"

# The whole page in one screenshot, checked by its pixels.
[ "$height" -ge 2000 ] && [ "$height" -le 20000 ] || fail "page height $height"
mkdir -p "$evidence"
shot="$evidence/web-page.png"
run_browser --window-size=1280,"$height" --screenshot="$shot" "file://$page" >/dev/null || fail "no screenshot"
[ -s "$shot" ] || fail "no screenshot written"
size="$(/usr/bin/convert "$shot" -format '%w %h' info:-)"
[ "$size" = "1280 $height" ] || fail "screenshot is $size, expected 1280 $height"
colours="$(/usr/bin/convert "$shot" -format '%k' info:-)"
[ "$colours" -ge 20000 ] || fail "screenshot has only $colours colours: the pictures are not drawn"
# The header is the dark night blue, the body the paper colour of the stylesheet.
px() { /usr/bin/convert "$shot" -format "%[fx:int(255*p{$1,$2}.r)] %[fx:int(255*p{$1,$2}.g)] %[fx:int(255*p{$1,$2}.b)]" info:-; }
read -r r g b <<<"$(px 5 5)"
[ "$b" -gt "$r" ] && [ "$r" -lt 80 ] || fail "header colour at the top is $r $g $b"
read -r r g b <<<"$(px 5 $((height - 300)))"
[ "$r" -ge 240 ] && [ "$g" -ge 238 ] && [ "$b" -ge 230 ] || fail "page colour near the bottom is $r $g $b"
echo "web page ok: $shot ($size, $colours colours)"
