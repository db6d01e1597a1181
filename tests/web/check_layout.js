// Lays the board's web pages out in headless Chromium at a phone's width
// and a desktop's, and says what a reader there would find wrong.
//
//   node check_layout.js URL...
//
// Exit 0 when every page passes, 1 with one line per fault on standard
// output, 77 when puppeteer-core or Chromium is missing. check_clients.py
// serves the pages and runs this.
"use strict";

let puppeteer;
try {
  puppeteer = require("puppeteer-core");
} catch (error) {
  console.log(`missing puppeteer-core (${error.code || error.message})`);
  process.exit(77);
}
const fs = require("fs");

const kChromium = process.env.CHROMIUM || "/usr/bin/chromium";
const kSmallestText = 12;  // CSS pixels, as the reader sees them
const kWidths = [
  {width: 390, height: 844, isMobile: true, hasTouch: true},
  {width: 1280, height: 800, isMobile: false, hasTouch: false},
];

// Runs in the page: what the reader would find wrong with it.
function FaultsInPage(smallest, screenWidth) {
  const faults = [];
  const pre = document.querySelector("pre");
  if (!pre) return ["no <pre>"];
  const viewport = window.visualViewport;
  const scale = viewport ? viewport.scale : 1;
  // A page without a viewport is laid out 980 px wide on a phone and
  // shrunk to fit; one wider than the screen is zoomed out likewise.
  if (document.documentElement.clientWidth !== screenWidth ||
      Math.abs(scale - 1) > 0.01) {
    faults.push(`laid out ${document.documentElement.clientWidth} px wide ` +
                `for a ${screenWidth} px screen, shown at a scale of ` +
                scale.toFixed(2));
  }
  let least = Infinity;
  for (const element of [pre, ...pre.querySelectorAll("*")]) {
    least = Math.min(least, parseFloat(getComputedStyle(element).fontSize));
  }
  if (least * scale < smallest) {
    faults.push(`text ${(least * scale).toFixed(1)} px, below ${smallest}`);
  }
  const style = getComputedStyle(pre);
  if (pre.innerText.replace(/\n$/, "") !== pre.textContent.replace(/\n$/, "")) {
    faults.push("the text shown is not the page's text");
  }

  // Each line of the listing, as ranges of its text.
  const lines = [[]];
  const walker = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const text = node.data;
    let start = 0;
    for (let i = 0; i <= text.length; ++i) {
      if (i < text.length && text[i] !== "\n") continue;
      if (i > start) lines[lines.length - 1].push([node, start, i]);
      if (i < text.length) lines.push([]);
      start = i + 1;
    }
  }
  const lineHeight = parseFloat(style.lineHeight);
  const box = pre.getBoundingClientRect();
  const inner = {left: box.left + pre.clientLeft,
                 right: box.left + pre.clientLeft + pre.clientWidth};
  let widest = 0;
  const ends = [];
  lines.forEach((pieces, number) => {
    if (pieces.length === 0) return;
    const range = document.createRange();
    range.setStart(pieces[0][0], pieces[0][1]);
    const last = pieces[pieces.length - 1];
    range.setEnd(last[0], last[2]);
    const rects = [...range.getClientRects()].filter(r => r.width > 0);
    if (rects.length === 0) return;
    const top = Math.min(...rects.map(r => r.top));
    const bottom = Math.max(...rects.map(r => r.bottom));
    const left = Math.min(...rects.map(r => r.left));
    const right = Math.max(...rects.map(r => r.right));
    if (bottom - top > lineHeight + 1) {
      faults.push(`line ${number + 1} wraps onto ${Math.round((bottom - top) / lineHeight)} lines`);
    }
    if (left < inner.left - 0.5) faults.push(`line ${number + 1} starts cut off`);
    widest = Math.max(widest, right - left);
    ends.push({number, last});
  });
  // What overflows must be reachable: scrolled, not clipped.
  const room = pre.clientWidth - parseFloat(style.paddingLeft) -
               parseFloat(style.paddingRight);
  if (widest > room + 0.5) {
    if (style.overflowX !== "auto" && style.overflowX !== "scroll") {
      faults.push(`lines ${widest.toFixed(0)} px wide in ${room.toFixed(0)} px, overflow-x ${style.overflowX}`);
    }
    pre.scrollLeft = pre.scrollWidth;
    for (const {number, last} of ends) {
      const range = document.createRange();
      range.setStart(last[0], last[2] - 1);
      range.setEnd(last[0], last[2]);
      const rect = range.getBoundingClientRect();
      if (rect.right > inner.right + 0.5) {
        faults.push(`line ${number + 1} cut off at the right even scrolled`);
        break;
      }
    }
    pre.scrollLeft = 0;
  }
  if (document.documentElement.scrollWidth > window.innerWidth + 0.5) {
    faults.push(`the page itself is ${document.documentElement.scrollWidth} px wide`);
  }
  const ids = [...document.querySelectorAll("[id]")].map(e => e.id);
  if (new Set(ids).size !== ids.length) faults.push("an id stands twice");
  return faults;
}

// Runs in the page: each anchor followed as a link to page#anchor would
// be, which must show its line.
function AnchorsNotReached() {
  const missed = [];
  for (const element of document.querySelectorAll("[id]")) {
    location.hash = "#" + encodeURIComponent(element.id);
    const rect = element.getBoundingClientRect();
    if (document.querySelector(":target") !== element || rect.bottom <= 0 ||
        rect.top >= window.innerHeight) {
      missed.push(element.id);
    }
  }
  history.replaceState(null, "", location.pathname);
  return missed;
}

// Runs in the page: the links it has, each with what it gives.
async function LinksOfPage() {
  const results = [];
  for (const element of document.querySelectorAll("[href]")) {
    const url = new URL(element.getAttribute("href"), document.baseURI);
    const here = new URL(document.baseURI);
    if (url.hash && url.origin + url.pathname === here.origin + here.pathname) {
      const id = decodeURIComponent(url.hash.slice(1));
      results.push({href: url.href, status: document.getElementById(id) ? 200 : 404});
      continue;
    }
    const response = await fetch(url.href);
    results.push({href: url.href, status: response.status});
  }
  return results;
}

async function main(urls) {
  if (!fs.existsSync(kChromium)) {
    console.log(`missing Chromium (${kChromium}; set CHROMIUM)`);
    return 77;
  }
  const args = ["--disable-gpu"];
  // As root Chromium runs only without its sandbox.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({executablePath: kChromium,
                                          headless: true, args});
  let faults = 0;
  try {
    for (const url of urls) {
      for (const size of kWidths) {
        const page = await browser.newPage();
        await page.setCacheEnabled(false);
        await page.setViewport({...size, deviceScaleFactor: 1});
        const where = `${url} at ${size.width} px`;
        const response = await page.goto(url, {waitUntil: "load"});
        if (!response || response.status() !== 200) {
          console.log(`${where}: status ${response ? response.status() : "none"}`);
          ++faults;
          await page.close();
          continue;
        }
        for (const fault of await page.evaluate(FaultsInPage, kSmallestText,
                                                size.width)) {
          console.log(`${where}: ${fault}`);
          ++faults;
        }
        for (const id of await page.evaluate(AnchorsNotReached)) {
          console.log(`${where}: #${id} does not show its line`);
          ++faults;
        }
        for (const link of await page.evaluate(LinksOfPage)) {
          if (link.status !== 200) {
            console.log(`${where}: the link ${link.href} gives ${link.status}`);
            ++faults;
          }
        }
        await page.close();
      }
    }
  } finally {
    await browser.close();
  }
  return faults === 0 ? 0 : 1;
}

main(process.argv.slice(2)).then(status => process.exit(status), error => {
  console.log(`chromium: ${error.message}`);
  process.exit(1);
});
