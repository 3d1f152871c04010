// The History view: the account's sealed transactions, newest first, after
// the ones still waiting for a block. Each entry shows its direction,
// amount, counterpart, memo and block, and opens to show the full details.
(function (root) {
  'use strict';
  const V = (root.Vorinth = root.Vorinth || {});
  const { byId, el, setText, clear } = V.dom;
  const fmt = V.format;
  const bridge = V.bridge;
  const store = V.store;

  const MAX_ENTRIES = 500;

  // Direction of a transaction as seen from address `me`.
  function directionOf(tx, me) {
    if (tx.kind === 'mint' || tx.sender === 'MINT') return 'mint';
    if (tx.kind === 'burn' || tx.recipient === 'BURN') return 'burn';
    const fromMe = tx.sender === me;
    const toMe = tx.recipient === me;
    if (fromMe && toMe) return 'self';
    if (toMe) return 'in';
    return 'out';
  }

  const WORDS = {
    in: { title: 'Received', glyph: '\u2193', sign: 1 },
    out: { title: 'Sent', glyph: '\u2191', sign: -1 },
    mint: { title: 'Deposit', glyph: '+', sign: 1 },
    burn: { title: 'Withdrawal', glyph: '\u2212', sign: -1 },
    self: { title: 'To yourself', glyph: '\u21bb', sign: 0 },
  };

  function counterpartLine(tx, direction) {
    if (direction === 'mint') return 'Minted by the operator';
    if (direction === 'burn') return 'Burned for payout';
    if (direction === 'self') return 'Your own address';
    if (direction === 'in') return 'From ' + fmt.shortAddress(tx.sender);
    return 'To ' + fmt.shortAddress(tx.recipient);
  }

  function detail(list, term, value, mono) {
    if (value === '') return;
    const row = el('div');
    row.appendChild(el('dt', null, term));
    row.appendChild(el('dd', mono ? 'mono breakable' : 'breakable', value));
    list.appendChild(row);
  }

  function entry(tx, me, isPending) {
    const direction = directionOf(tx, me);
    const words = WORDS[direction];
    const item = el('li', 'tx tx-' + direction + (isPending ? ' tx-pending' : ''));
    const box = el('details');
    box.dataset.txid = (isPending ? 'pending:' : '') + fmt.clip(tx.txid, 100);
    const summary = el('summary', 'tx-row');

    const glyph = el('span', 'tx-glyph', words.glyph);
    glyph.setAttribute('aria-hidden', 'true');
    summary.appendChild(glyph);

    const main = el('span', 'tx-main');
    main.appendChild(el('span', 'tx-title', words.title));
    main.appendChild(el('span', 'tx-sub', counterpartLine(tx, direction)));
    if (typeof tx.memo === 'string' && tx.memo !== '' && direction !== 'burn') {
      main.appendChild(el('span', 'tx-memo', '\u201c' + fmt.clip(tx.memo, 120) + '\u201d'));
    }
    summary.appendChild(main);

    const side = el('span', 'tx-side');
    side.appendChild(el('span', 'tx-amount', fmt.formatSignedAmount(tx.amount, words.sign) + ' VRN'));
    const block = fmt.formatBlock(tx.block);
    if (isPending) side.appendChild(el('span', 'badge badge-pending', 'Pending'));
    else side.appendChild(el('span', 'tx-block', block ? 'Block ' + block : 'Sealed'));
    summary.appendChild(side);
    box.appendChild(summary);

    const facts = el('dl', 'tx-details');
    detail(facts, 'From', fmt.clip(tx.sender, 100), true);
    detail(facts, 'To', fmt.clip(tx.recipient, 100), true);
    detail(facts, 'Time', fmt.formatTime(tx.timestamp), false);
    detail(facts, 'Memo', fmt.clip(tx.memo, 1000), false);
    detail(facts, 'Transaction ID', fmt.clip(tx.txid, 100), true);
    box.appendChild(facts);
    item.appendChild(box);
    return item;
  }

  // Sealed entries, newest first: by block, then by time, then by reverse
  // position in the answer.
  function newestFirst(list) {
    const num = function (x) {
      return typeof x === 'number' && Number.isFinite(x) ? x : -Infinity;
    };
    return list
      .map(function (tx, i) {
        return { tx: tx, i: i };
      })
      .sort(function (a, b) {
        return num(b.tx.block) - num(a.tx.block) || num(b.tx.timestamp) - num(a.tx.timestamp) || b.i - a.i;
      })
      .map(function (x) {
        return x.tx;
      });
  }

  // Text that changes exactly when the drawn entries would change.
  function contentKey(state, me) {
    try {
      return JSON.stringify([me, state.history, state.pending]);
    } catch (e) {
      return String(Math.random());
    }
  }

  let lastKey = null;
  function draw(s) {
    const list = byId('history-list');
    const note = byId('history-note');
    if (!s.state) {
      clear(list);
      lastKey = null;
      if (s.status === 'unknown') setText(note, 'Loading…');
      else setText(note, 'History is unavailable until the server answers.');
      return;
    }
    // Redraw only when the entries changed; entries that were open stay open.
    const key = contentKey(s.state, s.address);
    if (key !== lastKey || list.childElementCount === 0) {
      lastKey = key;
      const open = new Set(Array.from(list.querySelectorAll('details[open]')).map(function (d) {
        return d.dataset.txid;
      }));
      const objects = function (x) {
        return Array.isArray(x) ? x.filter(bridge.isObject) : [];
      };
      const waiting = objects(s.state.pending).slice().reverse();
      const sealed = newestFirst(objects(s.state.history));
      clear(list);
      const all = waiting.map(function (tx) {
        return [tx, true];
      }).concat(sealed.map(function (tx) {
        return [tx, false];
      })).slice(0, MAX_ENTRIES);
      all.forEach(function (pair) {
        const item = entry(pair[0], s.address, pair[1]);
        const details = item.querySelector('details');
        if (open.has(details.dataset.txid)) details.open = true;
        list.appendChild(item);
      });
      if (all.length === 0) {
        const empty = el('li', 'tx-empty', 'No transactions yet. Deposits, payments and withdrawals appear here.');
        list.appendChild(empty);
      }
    }
    let text = '';
    if (s.status === 'offline') text = 'Offline: showing the history from ' + fmt.formatClock(s.updatedAt) + '.';
    else if (s.status === 'error') text = 'Showing the history from ' + fmt.formatClock(s.updatedAt) + '. ' + s.message;
    setText(note, text);
  }

  function init() {
    byId('history-refresh').addEventListener('click', function () {
      store.refresh();
    });
    store.subscribe(draw);
  }

  V.history = { init: init, directionOf: directionOf };
})(window);
