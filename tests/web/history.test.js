// History: sealed entries newest first after the waiting ones, each with
// direction, amount, counterpart, memo and block; odd answers never break it.

'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, openPage, until, TEST } = require('./harness');
const fx = require('./fixtures');

const browser = useBrowser();

async function openHistory(stateAnswer) {
  const s = await openPage(browser(), fx.scenario({ state: { answer: stateAnswer } }));
  await until(s.page, () => document.getElementById('conn-text').textContent !== 'Connecting…');
  await until(s.page, () => window.Vorinth.store.address !== '');
  await s.page.click('#tab-history');
  return s;
}

// Reads each entry's visible summary as plain fields.
function rows(page) {
  return page.$$eval('#history-list .tx', (items) => items.map((li) => ({
    kind: li.className.replace(/\btx\b\s*/, '').trim(),
    title: li.querySelector('.tx-title').textContent,
    sub: li.querySelector('.tx-sub').textContent,
    memo: li.querySelector('.tx-memo') ? li.querySelector('.tx-memo').textContent : '',
    amount: li.querySelector('.tx-amount').textContent,
    mark: (li.querySelector('.tx-block') || li.querySelector('.badge')).textContent,
  })));
}

test('entries are newest first, pending on top, each with direction, amount, counterpart, memo and block', TEST,
  async () => {
    const s = await openHistory(fx.state());
    try {
      assert.deepEqual(await rows(s.page), [
        { kind: 'tx-out tx-pending', title: 'Sent', sub: 'To b0b00000\u202600000b0b', memo: '\u201cbooks\u201d',
          amount: '\u221212.5 VRN', mark: 'Pending' },
        { kind: 'tx-burn', title: 'Withdrawal', sub: 'Burned for payout', memo: '', amount: '\u221215.75 VRN',
          mark: 'Block 8' },
        { kind: 'tx-in', title: 'Received', sub: 'From b0b00000\u202600000b0b', memo: '\u201ccoffee\u201d',
          amount: '+0.3 VRN', mark: 'Block 5' },
        { kind: 'tx-out', title: 'Sent', sub: 'To a11ce000\u20260000a11c', memo: '\u201crent\u201d',
          amount: '\u2212250.25 VRN', mark: 'Block 3' },
        { kind: 'tx-mint', title: 'Deposit', sub: 'Minted by the operator', memo: '\u201cdeposit sess-1\u201d',
          amount: '+1,500 VRN', mark: 'Block 1' },
      ]);
      assert.deepEqual(s.problems, []);
    } finally {
      await s.close();
    }
  });

test('an entry opens with the keyboard to show full addresses, time and transaction id', TEST, async () => {
  const s = await openHistory(fx.state());
  try {
    await s.page.focus('#history-list .tx:nth-child(4) summary');
    await s.page.keyboard.press('Enter');
    const details = await s.text('#history-list .tx:nth-child(4) .tx-details');
    assert.match(details, new RegExp(fx.ME));
    assert.match(details, new RegExp(fx.ALICE));
    assert.match(details, new RegExp('02'.repeat(32)));
    assert.match(details, /2024/);
    // An automatic refresh with the same answer keeps the entry open.
    await s.page.click('#history-refresh');
    await until(s.page, () => window.__mock.callsOf('state').length >= 2 && !window.Vorinth.store.refreshing);
    assert.equal(await s.page.locator('#history-list .tx:nth-child(4) details[open]').count(), 1);
  } finally {
    await s.close();
  }
});

test('without transactions the list says so', TEST, async () => {
  const s = await openHistory(fx.state({ history: [], pending: [] }));
  try {
    assert.match(await s.text('#history-list'), /No transactions yet/);
  } finally {
    await s.close();
  }
});

test('a transfer to oneself is shown as such', TEST, async () => {
  const s = await openHistory(fx.state({ history: [fx.tx({ sender: fx.ME, recipient: fx.ME, amount: 2, block: 4 })],
    pending: [] }));
  try {
    const [row] = await rows(s.page);
    assert.equal(row.title, 'To yourself');
    assert.equal(row.amount, '2 VRN');
  } finally {
    await s.close();
  }
});

test('odd entries from the server are shown as far as they go and never break the page', TEST, async () => {
  const odd = [
    null,
    7,
    'text',
    [],
    {},
    fx.tx({ amount: { $num: 'NaN' }, block: 'x', timestamp: 'soon', memo: 42, txid: null }),
    fx.tx({ amount: 1e300, block: -1, sender: { nested: true }, recipient: fx.ME }),
    fx.tx({ amount: '12.5', memo: '<script>window.__pwned=1</script>' + 'm'.repeat(5000), block: 2 }),
    fx.tx({ kind: 'mint', sender: 'MINT', recipient: fx.ME, amount: { $num: 'Infinity' }, block: 6 }),
  ];
  const s = await openHistory(fx.state({ history: odd, pending: 'not a list' }));
  try {
    const shown = await rows(s.page);
    assert.equal(shown.length, 5, 'only objects become entries');
    const byAmount = shown.map((r) => r.amount);
    assert.ok(byAmount.includes('\u2014 VRN'), 'NaN and infinity show a dash');
    assert.ok(byAmount.includes('\u221212.5 VRN'), 'a decimal text amount is still read');
    assert.ok(byAmount.includes('+1e300 VRN'), 'a huge amount uses exponent notation');
    assert.equal(await s.page.locator('#history-list script').count(), 0);
    assert.equal(await s.page.evaluate(() => window.__pwned), undefined);
    assert.deepEqual(s.problems, []);
  } finally {
    await s.close();
  }
});

test('history and pending that are not lists leave an empty history', TEST, async () => {
  const s = await openHistory(fx.state({ history: { 0: fx.tx({}) }, pending: null }));
  try {
    assert.match(await s.text('#history-list'), /No transactions yet/);
    assert.deepEqual(s.problems, []);
  } finally {
    await s.close();
  }
});

test('before any state, history says it is unavailable', TEST, async () => {
  const s = await openHistory({ ok: false, offline: true });
  try {
    assert.match(await s.text('#history-note'), /unavailable until the server answers/);
    assert.equal(await s.page.locator('.tx').count(), 0);
  } finally {
    await s.close();
  }
});

test('a long history scrolls inside its list while the window stays put', TEST, async () => {
  const many = Array.from({ length: 60 }, (_, i) => fx.tx({ block: i + 1, amount: i + 0.5, txid: String(i).padStart(64, '0') }));
  const s = await openHistory(fx.state({ history: many }));
  try {
    const m = await s.page.evaluate(() => {
      const list = document.getElementById('history-list');
      return {
        listScrolls: list.scrollHeight > list.clientHeight,
        docScrolls: document.documentElement.scrollHeight > window.innerHeight,
        listBottom: list.getBoundingClientRect().bottom,
      };
    });
    assert.equal(m.listScrolls, true);
    assert.equal(m.docScrolls, false);
    assert.ok(m.listBottom <= 812, `list ends at ${m.listBottom}`);
  } finally {
    await s.close();
  }
});
