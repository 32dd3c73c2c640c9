/*
 * Builds the status screen's HTML by filling a fixed template. statusScreenHtml scans the template
 * for {{name}} markers. factText maps each name to an escaped fact, the attempt count or the
 * background colour. escapeHtml replaces the characters HTML treats as markup. The template's
 * Content-Security-Policy allows nothing but inline style and inline script. Its own script only
 * runs the clock and swallows clientJS2 pushes.
 */
#include "app/status_screen_page.h"

#include <cstdio>

namespace orvane {

namespace {

// Every {{name}} is replaced by a fact, escaped; the document has no other
// place where program text goes, and none inside its script.
constexpr std::string_view kTemplate = R"HTML(<!doctype html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy"
      content="default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'">
<title>{{product}} · 正在连接服务器</title>
<style>
  html, body {
    margin: 0;
    height: 100%;
    overflow: hidden;
    background: {{ground}};
    color: #f4f6ff;
    font-family: 'Noto Sans CJK SC', 'Noto Sans SC', 'Source Han Sans SC', 'WenQuanYi Micro Hei',
      'WenQuanYi Zen Hei', 'Microsoft YaHei', 'PingFang SC', 'Droid Sans Fallback', sans-serif;
  }
  body {
    box-sizing: border-box;
    display: flex;
    flex-direction: column;
    justify-content: center;
    padding: 6vh 6vw;
  }
  .clock {
    position: absolute;
    top: 5vh;
    right: 6vw;
    text-align: right;
    font-variant-numeric: tabular-nums;
  }
  #time { font-size: 9vmin; font-weight: 700; line-height: 1; }
  #date { font-size: 3.4vmin; color: #aab3d6; margin-top: 1vh; }
  .product { font-size: 5vmin; font-weight: 700; color: #aab3d6; letter-spacing: 0.08em; }
  h1 {
    margin: 2vh 0 1vh;
    font-size: 11vmin;
    font-weight: 800;
    color: #ffd54a;
    letter-spacing: 0.06em;
    line-height: 1.15;
  }
  .address { font-size: 4vmin; word-break: break-all; margin-bottom: 5vh; }
  dl {
    display: grid;
    grid-template-columns: auto 1fr;
    gap: 1.4vh 3vw;
    margin: 0;
    font-size: 3.6vmin;
  }
  dt { color: #aab3d6; white-space: nowrap; }
  dd { margin: 0; word-break: break-all; font-variant-numeric: tabular-nums; }
</style>
</head>
<body>
<div class="clock"><div id="time">&nbsp;</div><div id="date">&nbsp;</div></div>
<div class="product">{{product}}</div>
<h1>正在连接服务器</h1>
<div class="address" id="address">{{pageUrl}}</div>
<dl>
  <dt>尝试次数</dt><dd id="attempts">{{attempts}}</dd>
  <dt>上次尝试</dt><dd id="last-attempt">{{lastAttempt}}</dd>
  <dt>原因</dt><dd id="reason">{{reason}}</dd>
  <dt>本机名称</dt><dd id="machine">{{machine}}</dd>
  <dt>程序版本</dt><dd id="version">{{version}}</dd>
</dl>
<script>
  (function () {
    'use strict';
    var two = function (n) { return (n < 10 ? '0' : '') + n; };
    var time = document.getElementById('time');
    var date = document.getElementById('date');
    var tick = function () {
      var now = new Date();
      time.textContent = two(now.getHours()) + ':' + two(now.getMinutes()) + ':' +
          two(now.getSeconds());
      date.textContent = now.getFullYear() + '-' + two(now.getMonth() + 1) + '-' +
          two(now.getDate());
    };
    tick();
    setInterval(tick, 1000);
  })();
  // Pushes meant for the server's page end here while this screen is up.
  window.clientJS2 = function () {};
</script>
</body>
</html>
)HTML";

// Masks the value to 24 bits and prints six lowercase hex digits, so 0x1d2b53 gives "#1d2b53". The
// 8-byte buffer holds those 7 characters plus the terminator.
std::string colourText(unsigned rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", rgb & 0xffffffu);
  return text;
}

// An unknown name yields an empty string, so a misspelt marker simply vanishes from the page. The
// attempt count is a number and the colour comes from kStatusScreenGround, so neither is escaped.
std::string factText(std::string_view name, const StatusScreenFacts& facts) {
  if (name == "product") return escapeHtml(facts.productName);
  if (name == "pageUrl") return escapeHtml(facts.pageUrl);
  if (name == "attempts") return std::to_string(facts.attempts);
  if (name == "lastAttempt") return escapeHtml(facts.lastAttempt);
  if (name == "reason") return escapeHtml(facts.reason);
  if (name == "machine") return escapeHtml(facts.machineName);
  if (name == "version") return escapeHtml(facts.version);
  if (name == "ground") return colourText(kStatusScreenGround);
  return {};
}

}  // namespace

// Escapes both quote kinds as well as &, < and >, so the result can also stand inside a quoted
// attribute. Every other byte, multi-byte UTF-8 included, passes through unchanged.
std::string escapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '\0':
        // A NUL byte is replaced by this three-byte sequence instead of entering the document.
        out += "\xEF\xBF\xBD";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string statusScreenHtml(const StatusScreenFacts& facts) {
  std::string html;
  // Reserves 512 bytes beyond the template for the facts; longer facts just make the string grow.
  html.reserve(kTemplate.size() + 512);
  std::size_t at = 0;
  // One pass over the template: a fact that holds "{{" stays as it is.
  for (;;) {
    const std::size_t open = kTemplate.find("{{", at);
    // An unclosed "{{" ends the scan, and the rest of the template is copied verbatim, marker
    // included.
    const std::size_t close =
        open == std::string_view::npos ? std::string_view::npos : kTemplate.find("}}", open + 2);
    if (close == std::string_view::npos) {
      html.append(kTemplate.substr(at));
      return html;
    }
    html.append(kTemplate.substr(at, open - at));
    // At "{{attempts}}", open points at the braces and the name is the 8 characters between them.
    // The count, say 3, replaces the whole marker, and at then moves past "}}".
    html += factText(kTemplate.substr(open + 2, close - open - 2), facts);
    at = close + 2;
  }
}

}  // namespace orvane
