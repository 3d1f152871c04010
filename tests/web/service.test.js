// Service: the update banner from version (download through open_url) and
// the payment service's health.

'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, openPage, until, TEST } = require('./harness');
const fx = require('./fixtures');

const browser = useBrowser();

const UPDATE = { answer: { current: '1.1.1', latest: '1.2.0', update_available: true,
  download_url: 'https://vorinth.example/download' } };

test('an offered update shows a banner whose Download opens the link through open_url', TEST, async () => {
  const s = await openPage(browser(), fx.scenario({ version: UPDATE }));
  try {
    await until(s.page, () => !document.getElementById('update-banner').hidden);
    assert.equal(await s.text('#update-text'), 'Version 1.2.0 of the wallet is available.');
    await s.page.click('#update-download');
    await until(s.page, () => window.__mock.callsOf('open_url').length === 1);
    assert.deepEqual((await s.calls('open_url'))[0].args, [{ url: 'https://vorinth.example/download' }]);

    await s.page.click('#tab-service');
    assert.equal(await s.text('#version-current'), '1.1.1');
    assert.equal(await s.text('#version-latest'), '1.2.0');
    assert.equal(await s.text('#version-status'), 'Version 1.2.0 is available.');
    await s.page.click('#version-download');
    await until(s.page, () => window.__mock.callsOf('open_url').length === 2);

    await s.page.click('#update-dismiss');
    assert.equal(await s.page.locator('#update-banner').isHidden(), true);
    assert.deepEqual(s.foreignRequests(), [], 'the page itself never fetches the link');
    assert.deepEqual(s.problems, []);
  } finally {
    await s.close();
  }
});

test('no update means no banner and a quiet note', TEST, async () => {
  const s = await openPage(browser(), fx.scenario());
  try {
    await until(s.page, () => document.getElementById('version-latest').textContent === '1.1.1');
    assert.equal(await s.page.locator('#update-banner').isHidden(), true);
    assert.equal(await s.text('#version-status'), 'You have the latest version.');
    assert.equal(await s.page.locator('#version-download').isHidden(), true);
  } finally {
    await s.close();
  }
});

test('an update whose link is not a web address is announced but never opened', TEST, async () => {
  for (const url of ['file:///tmp/evil', 'javascript:alert(1)', '', 42, null]) {
    const s = await openPage(browser(), fx.scenario({ version: { answer: Object.assign({}, UPDATE.answer,
      { download_url: url }) } }));
    try {
      await until(s.page, () => !document.getElementById('update-banner').hidden);
      assert.equal(await s.page.locator('#update-download').isHidden(), true, String(url));
      await s.page.click('#tab-service');
      assert.match(await s.text('#version-status'), /no download link was given/);
      assert.equal((await s.calls('open_url')).length, 0);
    } finally {
      await s.close();
    }
  }
});

test('odd version answers do not show a banner and do not break the page', TEST, async () => {
  const odd = [
    { answer: { current: '1.1.1', latest: '9.9', update_available: 'yes' } },
    { answer: 'not an object' },
    { reject: 'info answer is not an object' },
  ];
  for (const step of odd) {
    const s = await openPage(browser(), fx.scenario({ version: step }));
    try {
      await until(s.page, () => window.__mock.callsOf('version').length === 1 &&
        document.getElementById('version-status').textContent !== 'Checking for updates…');
      assert.equal(await s.page.locator('#update-banner').isHidden(), true);
      assert.deepEqual(s.problems, []);
    } finally {
      await s.close();
    }
  }
});

const HEALTH = [
  { step: { answer: { ok: true, provider: 'sandbox', mode: 'sandbox' } }, provider: 'sandbox', mode: 'sandbox',
    status: /Working, in sandbox mode/ },
  { step: { answer: { ok: true, provider: 'stripe', mode: 'disabled' } }, provider: 'stripe', mode: 'disabled',
    status: /Disabled on this server/ },
  { step: { answer: { ok: false, error: 'server unreachable' } }, provider: '\u2014', mode: '\u2014',
    status: /the server cannot be reached/ },
  { step: { answer: { ok: false, error: 'provider down' } }, provider: '\u2014', mode: '\u2014',
    status: /Not available: provider down/ },
  { step: { reject: 'call failed' }, provider: '\u2014', mode: '\u2014', status: /Unknown\. .*\(call failed\)/ },
];

test('the payment service\'s health is shown for every kind of answer', TEST, async () => {
  for (const c of HEALTH) {
    const s = await openPage(browser(), fx.scenario({ health: c.step }));
    try {
      await s.page.click('#tab-service');
      await until(s.page, () => document.getElementById('health-status').textContent !== 'Checking…');
      assert.equal(await s.text('#health-provider'), c.provider);
      assert.equal(await s.text('#health-mode'), c.mode);
      assert.match(await s.text('#health-status'), c.status);
      assert.deepEqual(s.problems, []);
    } finally {
      await s.close();
    }
  }
});

test('Check again asks for the health and the version afresh', TEST, async () => {
  const s = await openPage(browser(), fx.scenario({
    // Asked at start, again on opening the Service view, then on Check again.
    health: [{ answer: { ok: false, error: 'server unreachable' } }, { answer: { ok: false, error: 'server unreachable' } },
      { answer: { ok: true, provider: 'sandbox', mode: 'sandbox' } }],
    version: [{ answer: { current: '1.1.1', latest: '1.1.1', update_available: false } }, UPDATE],
  }));
  try {
    await s.page.click('#tab-service');
    await until(s.page, () => /cannot be reached/.test(document.getElementById('health-status').textContent));
    await s.page.click('#health-check');
    await until(s.page, () => /sandbox mode/.test(document.getElementById('health-status').textContent));
    await s.page.click('#version-check');
    await until(s.page, () => !document.getElementById('update-banner').hidden);
  } finally {
    await s.close();
  }
});
