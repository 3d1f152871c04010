// Account: balance, address with copy and full view, the QR code, the server
// and its online / offline state with retry and automatic refresh.

'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, openPage, until, TEST } = require('./harness');
const fx = require('./fixtures');

const browser = useBrowser();

const CSP_REFUSAL = /violates the following Content Security Policy directive .* The action has been blocked\.$/;

const online = (page) => until(page, () => document.getElementById('conn-text').textContent === 'Online');

test('an online account shows balance, pending change, address, QR code and server', TEST, async () => {
  const s = await openPage(browser(), fx.scenario());
  try {
    await online(s.page);
    assert.equal(await s.text('#balance-amount'), '1,234.55');
    assert.match(await s.text('.balance'), /VRN/);
    assert.match(await s.text('#balance-note'), /^Updated /);
    assert.equal(await s.text('#balance-pending'), '1 pending transaction, \u221212.5 VRN (not yet in a block)');
    assert.equal(await s.text('#address-short'), '3f9a1c2b\u2026b5c6d7e8');
    assert.equal(await s.text('#server-url'), fx.SERVER);
    assert.equal(await s.text('#server-status'), 'Online');
    assert.equal(await s.page.textContent('#server-height'), '9');
    assert.equal(await s.page.locator('#server-message').isHidden(), true);
    await until(s.page, () => document.querySelector('#qr-tile svg'));
    assert.equal(await s.page.getAttribute('#qr-tile svg', 'aria-label'), 'QR code of your address');
    assert.deepEqual((await s.calls('qr'))[0].args, [], 'the QR code of the own address needs no argument');
    assert.deepEqual(s.problems, []);
  } finally {
    await s.close();
  }
});

test('Show full reveals the whole address and says so to assistive technology', TEST, async () => {
  const s = await openPage(browser(), fx.scenario());
  try {
    await until(s.page, () => window.Vorinth.store.address !== '');
    assert.equal(await s.page.locator('#address-full').isHidden(), true);
    await s.page.click('#address-toggle');
    assert.equal(await s.page.getAttribute('#address-toggle', 'aria-expanded'), 'true');
    assert.equal(await s.text('#address-full'), fx.ME);
    await s.page.click('#address-toggle');
    assert.equal(await s.page.locator('#address-full').isHidden(), true);
    assert.equal(await s.page.getAttribute('#address-toggle', 'aria-expanded'), 'false');
  } finally {
    await s.close();
  }
});

test('Copy writes the address to the clipboard', TEST, async () => {
  const s = await openPage(browser(), fx.scenario());
  try {
    await until(s.page, () => window.Vorinth.store.address !== '');
    await s.page.evaluate(() => {
      window.__copied = null;
      Object.defineProperty(navigator, 'clipboard', {
        configurable: true,
        value: { writeText: (t) => { window.__copied = t; return Promise.resolve(); } },
      });
    });
    await s.page.click('#address-copy');
    await until(s.page, () => document.getElementById('address-copy-status').textContent !== '');
    assert.equal(await s.text('#address-copy-status'), 'Address copied.');
    assert.equal(await s.page.evaluate(() => window.__copied), fx.ME);
  } finally {
    await s.close();
  }
});

test('without a clipboard, Copy shows and selects the full address instead', TEST, async () => {
  const s = await openPage(browser(), fx.scenario());
  try {
    await until(s.page, () => window.Vorinth.store.address !== '');
    await s.page.evaluate(() => {
      Object.defineProperty(navigator, 'clipboard', { configurable: true, value: undefined });
      document.execCommand = () => false;
    });
    await s.page.click('#address-copy');
    await until(s.page, () => document.getElementById('address-copy-status').textContent !== '');
    assert.match(await s.text('#address-copy-status'), /selected: press Ctrl\+C/);
    assert.equal(await s.page.locator('#address-full').isVisible(), true);
    assert.equal(await s.page.evaluate(() => String(window.getSelection())), fx.ME);
  } finally {
    await s.close();
  }
});

test('offline: a calm message, the dash for the balance, and Refresh now tries again', TEST, async () => {
  const s = await openPage(browser(), fx.scenario({
    state: [{ answer: { ok: false, offline: true } }, { answer: fx.state() }],
  }));
  try {
    await until(s.page, () => document.getElementById('conn-text').textContent === 'Offline');
    assert.equal(await s.text('#balance-amount'), '\u2014');
    assert.match(await s.text('#balance-note'), /unavailable until the server answers/);
    assert.match(await s.text('#server-message'), /cannot be reached/);
    assert.equal(await s.text('#server-status'), 'Offline');
    await s.page.click('#server-retry');
    await online(s.page);
    assert.equal(await s.text('#balance-amount'), '1,234.55');
    assert.equal(await s.page.locator('#server-message').isHidden(), true);
    assert.deepEqual(s.problems, []);
  } finally {
    await s.close();
  }
});

test('going offline keeps the last known balance and history, marked as such', TEST, async () => {
  const s = await openPage(browser(), fx.scenario({
    state: [{ answer: fx.state() }, { answer: { ok: false, offline: true } }],
  }));
  try {
    await online(s.page);
    await s.page.click('#server-retry');
    await until(s.page, () => document.getElementById('conn-text').textContent === 'Offline');
    assert.equal(await s.text('#balance-amount'), '1,234.55');
    assert.match(await s.text('#balance-note'), /Last known balance, from /);
    await s.page.click('#tab-history');
    assert.match(await s.text('#history-note'), /Offline: showing the history from /);
    assert.equal(await s.page.locator('.tx').count(), 5);
  } finally {
    await s.close();
  }
});

// State answers that are neither good nor the offline answer.
const STATE_PROBLEMS = [
  { step: { answer: { ok: false, error: 'bad address' } }, expect: /The server answered: bad address\./ },
  { step: { answer: [1, 2, 3] }, expect: /does not understand/ },
  { step: { answer: null }, expect: /does not understand/ },
  { step: { reject: 'state answer is not an object' }, expect: /could not complete the request \(state answer is not an object\)/ },
];

test('a state that cannot be read shows a server problem, not a crash', TEST, async () => {
  for (const c of STATE_PROBLEMS) {
    const s = await openPage(browser(), fx.scenario({ state: c.step }));
    try {
      await until(s.page, () => document.getElementById('conn-text').textContent === 'Server problem');
      assert.match(await s.text('#server-message'), c.expect);
      assert.equal(await s.text('#balance-amount'), '\u2014');
      assert.deepEqual(s.problems, []);
    } finally {
      await s.close();
    }
  }
});

test('the state refreshes on its own every 15 seconds, without overlapping calls', TEST, async () => {
  const s = await openPage(browser(), fx.scenario(), { clock: true });
  try {
    await online(s.page);
    const count = async () => (await s.calls('state')).length;
    assert.equal(await count(), 1);
    await s.page.clock.runFor(14000);
    assert.equal(await count(), 1);
    await s.page.clock.runFor(1500);
    assert.equal(await count(), 2);
    await s.page.clock.runFor(15000);
    assert.equal(await count(), 3);
    // A slow answer is not stacked on by the timer or by Refresh now.
    await s.set('state', { delay: 40000, answer: fx.state({ balance: 7 }) });
    await s.page.clock.runFor(15000);
    assert.equal(await count(), 4);
    await s.page.click('#server-retry');
    await s.page.clock.runFor(15000);
    assert.equal(await count(), 4);
    await s.page.clock.runFor(26000);
    await until(s.page, () => document.getElementById('balance-amount').textContent === '7');
  } finally {
    await s.close();
  }
});

test('while the window is hidden the timer rests; showing it again refreshes at once', TEST, async () => {
  const s = await openPage(browser(), fx.scenario(), { clock: true });
  try {
    await online(s.page);
    const count = async () => (await s.calls('state')).length;
    const setHidden = (hidden) => s.page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await setHidden(true);
    await s.page.clock.runFor(60000);
    assert.equal(await count(), 1);
    await setHidden(false);
    await until(s.page, () => window.__mock.callsOf('state').length === 2);
  } finally {
    await s.close();
  }
});

test('a hostile QR drawing is reduced to plain shapes', TEST, async () => {
  const svg = '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 10 10" ' +
    'onload="window.__pwned=1" style="fill:red">' +
    '<script>window.__pwned=2</script>' +
    '<rect width="100%" height="100%" fill="#fff" onclick="window.__pwned=3"/>' +
    '<path d="M1,1h1v1h-1z" fill="url(#x)" stroke="javascript:alert(1)"/>' +
    '<image href="http://198.51.100.7/track.png" width="10" height="10"/>' +
    '<a xlink:href="javascript:alert(1)"><rect width="5" height="5"/></a>' +
    '<foreignObject><div xmlns="http://www.w3.org/1999/xhtml"><iframe src="http://198.51.100.7/"/></div></foreignObject>' +
    '<use href="#a"/><style>@import url(http://198.51.100.7/x.css);</style>' +
    '</svg>';
  const s = await openPage(browser(), fx.scenario({ qr: { answer: { ok: true, svg } } }));
  try {
    await until(s.page, () => document.querySelector('#qr-tile svg'));
    const shape = await s.page.evaluate(() => {
      const walk = (n) => ({
        tag: n.localName,
        attrs: Array.from(n.attributes).map((a) => a.name).sort(),
        kids: Array.from(n.children).map(walk),
      });
      return walk(document.querySelector('#qr-tile svg'));
    });
    assert.deepEqual(shape, {
      tag: 'svg',
      attrs: ['aria-label', 'class', 'focusable', 'role', 'viewBox'],
      kids: [
        { tag: 'rect', attrs: ['fill', 'height', 'width'], kids: [] },
        { tag: 'path', attrs: ['d'], kids: [] },
      ],
    });
    assert.equal(await s.page.evaluate(() => window.__pwned), undefined);
    assert.deepEqual(s.foreignRequests(), []);
    // The parser meets the handlers and styles in the text and the page's
    // policy refuses them; nothing else may be reported.
    assert.deepEqual(s.problems.filter((p) => !CSP_REFUSAL.test(p)), []);
  } finally {
    await s.close();
  }
});

// QR answers that give no drawing: the tile says so and nothing breaks.
const QR_FAILURES = [
  { answer: { ok: false, error: 'Data too long' } },
  { answer: { ok: true, svg: 'not svg at all <' } },
  { answer: { ok: true, svg: '<html xmlns="http://www.w3.org/1999/xhtml"><body/></html>' } },
  { answer: { ok: true } },
  { reject: 'qr failed' },
];

test('a QR code that cannot be drawn leaves a calm placeholder', TEST, async () => {
  for (const step of QR_FAILURES) {
    const s = await openPage(browser(), fx.scenario({ qr: step }));
    try {
      await until(s.page, () => document.querySelector('#qr-tile .qr-placeholder') &&
        document.querySelector('#qr-tile .qr-placeholder').textContent === 'QR code unavailable');
      assert.equal(await s.page.locator('#qr-tile svg').count(), 0, JSON.stringify(step));
      // The parser's own error note carries a style that the policy refuses.
      assert.deepEqual(s.problems.filter((p) => !CSP_REFUSAL.test(p)), []);
    } finally {
      await s.close();
    }
  }
});

test('an empty server setting is named, not left blank', TEST, async () => {
  const s = await openPage(browser(), fx.scenario({
    address: { answer: { address: fx.ME, server: '' } },
    state: { answer: { ok: false, offline: true } },
  }));
  try {
    await until(s.page, () => document.getElementById('conn-text').textContent === 'Offline');
    assert.equal(await s.text('#server-url'), '(none configured)');
  } finally {
    await s.close();
  }
});
