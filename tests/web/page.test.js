// The page as a whole: its security policy and what it loads, the fixed
// window size, keyboard use, labels, contrast, and a missing bridge.

'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { useBrowser, openPage, until, TEST, INDEX } = require('./harness');
const fx = require('./fixtures');

const browser = useBrowser();
const WEB = path.resolve(__dirname, '../../web');
const VIEWS = ['account', 'send', 'deposit', 'withdraw', 'history', 'service'];

function webFiles(ext) {
  const out = [];
  const walk = (dir) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) walk(p);
      else if (p.endsWith(ext)) out.push(p);
    }
  };
  walk(WEB);
  return out;
}

test('the page declares its policy and carries no inline script, handler, style or remote link', TEST, () => {
  const html = fs.readFileSync(path.join(WEB, 'index.html'), 'utf8');
  assert.match(html, /<meta http-equiv="Content-Security-Policy" content="default-src 'self'">/);
  for (const m of html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/g)) {
    assert.match(m[1], /\bsrc="js\/[\w-]+\.js"/, 'every script is a local file');
    assert.match(m[1], /\bdefer\b/);
    assert.equal(m[2].trim(), '', 'no inline script');
  }
  assert.doesNotMatch(html, /\son[a-z]+\s*=/i, 'no inline event handlers');
  assert.doesNotMatch(html, /\sstyle\s*=/i, 'no inline styles');
  assert.doesNotMatch(html, /<style\b/i);
  assert.doesNotMatch(html, /\b(src|href)\s*=\s*"(https?:|\/\/|data:)/i, 'nothing from the network');
  assert.doesNotMatch(html, /type="module"/, 'module scripts do not load from file://');
});

test('the scripts never build markup from text, evaluate code or reach the network', TEST, () => {
  const banned = [/\.innerHTML\b/, /\.outerHTML\b/, /insertAdjacentHTML/, /document\.write/, /\beval\s*\(/,
    /new\s+Function\b/, /\bfetch\s*\(/, /XMLHttpRequest/, /WebSocket/, /EventSource/, /sendBeacon/, /import\s*\(/,
    /setTimeout\s*\(\s*['"`]/, /setInterval\s*\(\s*['"`]/, /\.style\./];
  for (const file of webFiles('.js')) {
    const code = fs.readFileSync(file, 'utf8');
    for (const re of banned) assert.doesNotMatch(code, re, `${path.basename(file)} uses ${re}`);
  }
  for (const file of webFiles('.css')) {
    const css = fs.readFileSync(file, 'utf8');
    assert.doesNotMatch(css, /@import|url\(/, `${path.basename(file)} loads nothing`);
  }
});

test('walking every view loads only local files and raises no error or policy violation', TEST, async () => {
  const s = await openPage(browser(), fx.scenario({ version: { answer: { current: '1.1.1', latest: '2.0',
    update_available: true, download_url: 'https://vorinth.example/' } } }));
  try {
    await until(s.page, () => document.getElementById('conn-text').textContent === 'Online');
    await until(s.page, () => document.querySelector('#qr-tile svg'));
    for (const v of VIEWS) await s.page.click(`#tab-${v}`);
    await s.page.click('#tab-history');
    await s.page.click('#history-list .tx summary');
    assert.deepEqual(s.problems, []);
    assert.deepEqual(await s.csp(), []);
    assert.deepEqual(s.foreignRequests(), []);
    const base = INDEX.slice(0, INDEX.lastIndexOf('/') + 1);
    for (const url of s.requests) assert.ok(url.startsWith(base), `${url} is inside web/`);
    // Every bridge call had at most one argument and named a real operation.
    const calls = await s.page.evaluate(() => window.__mock.calls);
    for (const c of calls) assert.ok(c.args.length <= 1, `${c.op} called with ${c.args.length} arguments`);
  } finally {
    await s.close();
  }
});

test('every view fits the 452 by 812 window without scrolling', TEST, async () => {
  const s = await openPage(browser(), fx.scenario({ version: { answer: { current: '1.1.1', latest: '2.0',
    update_available: true, download_url: 'https://vorinth.example/' } } }));
  try {
    await until(s.page, () => document.getElementById('conn-text').textContent === 'Online');
    await until(s.page, () => !document.getElementById('update-banner').hidden);
    const measure = () => s.page.evaluate(() => {
      const view = document.querySelector('.view:not([hidden])');
      return {
        doc: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
        view: [view.scrollHeight, view.clientHeight],
        wide: view.scrollWidth > view.clientWidth,
      };
    });
    const check = async (what) => {
      const m = await measure();
      assert.deepEqual(m.doc, [452, 812], `${what}: the window never scrolls`);
      assert.ok(m.view[0] <= m.view[1], `${what}: content ${m.view[0]} fits in ${m.view[1]}`);
      assert.equal(m.wide, false, `${what}: nothing sticks out sideways`);
    };
    for (const v of VIEWS) {
      await s.page.click(`#tab-${v}`);
      await check(v);
    }
    // The longer states of each form fit as well.
    await s.page.click('#tab-send');
    await s.page.fill('#send-to', 'x'.repeat(64));
    await s.page.fill('#send-amount', '5000');
    await s.page.fill('#send-memo', 'A memo that is long enough to wrap onto more than one line in the confirmation');
    await s.page.click('#send-review');
    await check('send confirmation with warnings');
    await s.page.click('#send-submit');
    await until(s.page, () => !document.getElementById('send-result').hidden);
    await check('send result');
    await s.page.click('#tab-withdraw');
    await s.page.fill('#withdraw-amount', '5000');
    await s.page.click('#withdraw-review');
    await check('withdraw confirmation');
    await s.page.click('#tab-deposit');
    await s.page.fill('#deposit-amount', '25');
    await s.page.click('#deposit-start');
    await until(s.page, () => !document.getElementById('deposit-session').hidden);
    await check('deposit waiting');
    await s.page.click('#tab-account');
    await s.page.click('#address-toggle');
    await check('account with the full address');
    await s.set('state', { answer: { ok: false, error: 'x'.repeat(400) } });
    await s.page.click('#server-retry');
    await until(s.page, () => document.getElementById('conn-text').textContent === 'Server problem');
    await check('account with a server problem');
  } finally {
    await s.close();
  }
});

test('the section tabs follow the tab pattern with the keyboard', TEST, async () => {
  const s = await openPage(browser(), fx.scenario());
  try {
    const { page } = s;
    const active = () => page.evaluate(() => document.activeElement.id);
    const shown = () => page.evaluate(() => document.querySelector('.view:not([hidden])').id);
    await page.keyboard.press('Tab');
    assert.equal(await active(), 'tab-account', 'the selected tab comes first');
    const outline = await page.evaluate(() => {
      const st = getComputedStyle(document.activeElement);
      return [st.outlineStyle, parseFloat(st.outlineWidth)];
    });
    assert.notEqual(outline[0], 'none', 'keyboard focus is visible');
    assert.ok(outline[1] >= 2);
    await page.keyboard.press('ArrowRight');
    assert.equal(await active(), 'tab-send');
    assert.equal(await shown(), 'view-send');
    assert.equal(await page.getAttribute('#tab-send', 'aria-selected'), 'true');
    assert.equal(await page.getAttribute('#tab-account', 'aria-selected'), 'false');
    await page.keyboard.press('End');
    assert.equal(await shown(), 'view-service');
    await page.keyboard.press('ArrowRight');
    assert.equal(await shown(), 'view-account', 'wraps around');
    await page.keyboard.press('ArrowLeft');
    assert.equal(await shown(), 'view-service');
    await page.keyboard.press('Home');
    assert.equal(await shown(), 'view-account');
    // Only the selected tab is in the Tab order; the next stop is in the view.
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('Tab');
    assert.equal(await active(), 'send-to');
  } finally {
    await s.close();
  }
});

test('every control has a name and every field a label', TEST, async () => {
  const s = await openPage(browser(), fx.scenario());
  try {
    const missing = await s.page.evaluate(() => {
      const out = [];
      for (const el of document.querySelectorAll('input, select, textarea')) {
        if (!el.labels || el.labels.length === 0) out.push(el.id);
      }
      for (const el of document.querySelectorAll('button')) {
        if (!(el.textContent.trim() || el.getAttribute('aria-label'))) out.push(el.id || el.outerHTML);
      }
      return out;
    });
    assert.deepEqual(missing, []);
    assert.equal(await s.page.getAttribute('#conn-text', 'role'), 'status');
    assert.equal(await s.page.getAttribute('#announcer', 'aria-live'), 'polite');
    assert.equal(await s.page.getAttribute('html', 'lang'), 'en');
  } finally {
    await s.close();
  }
});

// Contrast ratio of every piece of visible text against the colour behind it.
function lowContrast() {
  const parse = (c) => {
    const m = c.match(/rgba?\(([^)]+)\)/);
    const p = m[1].split(/[\s,/]+/).filter(Boolean).map(Number);
    return { rgb: p.slice(0, 3), a: p.length > 3 ? p[3] : 1 };
  };
  const lum = (rgb) => {
    const [r, g, b] = rgb.map((v) => {
      const x = v / 255;
      return x <= 0.03928 ? x / 12.92 : Math.pow((x + 0.055) / 1.055, 2.4);
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const backdrop = (el) => {
    const layers = [];
    for (let n = el; n; n = n.parentElement) {
      const c = parse(getComputedStyle(n).backgroundColor);
      if (c.a > 0) layers.push(c);
      if (c.a >= 1) break;
    }
    let rgb = [10, 12, 16];
    for (const layer of layers.reverse()) rgb = rgb.map((v, i) => v * (1 - layer.a) + layer.rgb[i] * layer.a);
    return rgb;
  };
  const out = [];
  for (const el of document.querySelectorAll('body *')) {
    const own = Array.from(el.childNodes).some((n) => n.nodeType === 3 && n.textContent.trim() !== '');
    if (!own || !el.checkVisibility() || el.closest('.sr-only') || el.closest(':disabled')) continue;
    const fg = parse(getComputedStyle(el).color);
    const bg = backdrop(el);
    const fgRgb = fg.rgb.map((v, i) => v * fg.a + bg[i] * (1 - fg.a));
    const [hi, lo] = [lum(fgRgb), lum(bg)].sort((a, b) => b - a);
    const ratio = (hi + 0.05) / (lo + 0.05);
    if (ratio < 4.5) out.push(`${el.id || el.className || el.localName} "${el.textContent.trim().slice(0, 30)}" ${ratio.toFixed(2)}`);
  }
  return out;
}

test('all text has a contrast of at least 4.5:1 in every view and state', TEST, async () => {
  const s = await openPage(browser(), fx.scenario({
    version: { answer: { current: '1.1.1', latest: '2.0', update_available: true, download_url: 'https://x.example/' } },
    send: { answer: { ok: false, error: 'insufficient balance' } },
  }));
  try {
    await until(s.page, () => document.getElementById('conn-text').textContent === 'Online');
    const failures = [];
    const collect = async (what) => {
      for (const f of await s.page.evaluate(lowContrast)) failures.push(`${what}: ${f}`);
    };
    for (const v of VIEWS) {
      await s.page.click(`#tab-${v}`);
      await collect(v);
    }
    await s.page.click('#tab-history');
    await s.page.click('#history-list .tx summary');
    await collect('history details');
    await s.page.click('#tab-send');
    await s.page.fill('#send-to', 'nope');
    await s.page.click('#send-review');
    await collect('send form error');
    await s.page.fill('#send-amount', '1');
    await s.page.click('#send-review');
    await collect('send confirmation');
    await s.page.click('#send-submit');
    await until(s.page, () => !document.getElementById('send-result').hidden);
    await collect('send refusal');
    await s.set('state', { answer: { ok: false, offline: true } });
    await s.page.click('#tab-account');
    await s.page.click('#server-retry');
    await until(s.page, () => document.getElementById('conn-text').textContent === 'Offline');
    await collect('offline');
    assert.deepEqual(failures, []);
  } finally {
    await s.close();
  }
});

test('without the bridge the page still opens and says what is wrong', TEST, async () => {
  const s = await openPage(browser(), null, { noApi: true });
  try {
    await until(s.page, () => document.getElementById('conn-text').textContent === 'Server problem');
    assert.match(await s.text('#server-message'), /the wallet bridge is not available/);
    assert.equal(await s.text('#address-short'), 'Unavailable');
    assert.equal(await s.page.locator('#address-copy').isDisabled(), true);
    await s.page.click('#tab-send');
    await s.page.fill('#send-to', fx.ALICE);
    await s.page.fill('#send-amount', '1');
    await s.page.click('#send-review');
    await s.page.click('#send-submit');
    await until(s.page, () => !document.getElementById('send-result').hidden);
    assert.match(await s.text('#send-result'), /bridge is not available/);
    assert.equal(await s.page.inputValue('#send-to'), fx.ALICE);
    assert.deepEqual(s.problems, []);
  } finally {
    await s.close();
  }
});
