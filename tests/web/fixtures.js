// Answers of a healthy wallet for the mock bridge, and small builders for
// the cases the tests vary.

'use strict';

const ME = '3f9a1c2b7d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8';
const ALICE = 'a11ce0000000000000000000000000000000000000000000000000000000a11c';
const BOB = 'b0b0000000000000000000000000000000000000000000000000000000000b0b';
const SERVER = 'http://127.0.0.1:8765';
const TXID = 'ab'.repeat(32);

// A drawing shaped like a QR code (finder squares plus a fixed scatter),
// in the form a QR generator writes: one background rect, one path.
function qrSvg() {
  const n = 29;
  const dark = new Set();
  const finder = (x0, y0) => {
    for (let y = 0; y < 7; y++) {
      for (let x = 0; x < 7; x++) {
        const ring = x === 0 || y === 0 || x === 6 || y === 6;
        const core = x >= 2 && x <= 4 && y >= 2 && y <= 4;
        if (ring || core) dark.add(`${x0 + x},${y0 + y}`);
      }
    }
  };
  finder(0, 0);
  finder(n - 7, 0);
  finder(0, n - 7);
  let seed = 7;
  for (let y = 0; y < n; y++) {
    for (let x = 0; x < n; x++) {
      const inFinder = (x < 8 && y < 8) || (x >= n - 8 && y < 8) || (x < 8 && y >= n - 8);
      seed = (seed * 1103515245 + 12345) % 2147483648;
      if (!inFinder && seed % 100 < 48) dark.add(`${x},${y}`);
    }
  }
  const b = 2;
  const d = [...dark].map((k) => {
    const [x, y] = k.split(',').map(Number);
    return `M${x + b},${y + b}h1v1h-1z`;
  }).join(' ');
  const size = n + 2 * b;
  return '<?xml version="1.0" encoding="UTF-8"?>\n' +
    '<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">\n' +
    `<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 ${size} ${size}" stroke="none">\n` +
    '\t<rect width="100%" height="100%" fill="#FFFFFF"/>\n' +
    `\t<path d="${d}" fill="#000000"/>\n</svg>\n`;
}

function tx(fields) {
  return Object.assign({
    sender: ME,
    recipient: ALICE,
    amount: 1.0,
    nonce: 0,
    timestamp: 1734180000.25,
    kind: 'transfer',
    memo: '',
    signature: 'cd'.repeat(64),
    txid: 'ef'.repeat(32),
  }, fields);
}

function history() {
  return [
    tx({ sender: 'MINT', recipient: ME, amount: 1500.0, kind: 'mint', memo: 'deposit sess-1', nonce: 0,
      timestamp: 1734180000.5, txid: '01'.repeat(32), block: 1 }),
    tx({ sender: ME, recipient: ALICE, amount: 250.25, memo: 'rent', nonce: 0, timestamp: 1734181000.5,
      txid: '02'.repeat(32), block: 3 }),
    tx({ sender: BOB, recipient: ME, amount: 0.30000000000000004, memo: 'coffee', nonce: 4, timestamp: 1734182000.5,
      txid: '03'.repeat(32), block: 5 }),
    tx({ sender: ME, recipient: 'BURN', amount: 15.75, kind: 'burn', memo: 'withdraw', nonce: 1,
      timestamp: 1734183000.5, txid: '04'.repeat(32), block: 8 }),
  ];
}

function pending() {
  return [tx({ sender: ME, recipient: BOB, amount: 12.5, memo: 'books', nonce: 2, timestamp: 1734184000.5,
    txid: '05'.repeat(32) })];
}

function state(extra) {
  return Object.assign({
    ok: true,
    address: ME,
    symbol: 'VRN',
    balance: 1234.55,
    next_nonce: 2,
    circulating: 98765.4321,
    height: 9,
    history: history(),
    pending: pending(),
    server: SERVER,
  }, extra);
}

// The whole script of a healthy wallet; `overrides` replaces operations.
function scenario(overrides) {
  return Object.assign({
    address: { answer: { address: ME, server: SERVER } },
    state: { answer: state() },
    send: { answer: { ok: true, txid: TXID } },
    deposit_start: { answer: { ok: true, session_id: 'sess-1', status: 'pending', amount: 25.0,
      checkout_url: SERVER + '/sandbox/checkout/sess-1' } },
    deposit_status: { answer: { ok: true, session_id: 'sess-1', status: 'pending', amount: 25.0 } },
    deposit_cancel: { answer: { ok: true, session_id: 'sess-1', status: 'cancelled', amount: 25.0 } },
    withdraw: { answer: { ok: true, txid: 'cd'.repeat(32), status: 'queued' } },
    health: { answer: { ok: true, provider: 'sandbox', mode: 'sandbox' } },
    version: { answer: { current: '1.1.1', latest: '1.1.1', update_available: false,
      download_url: 'https://vorinth.example/download' } },
    qr: { answer: { ok: true, svg: qrSvg() } },
    open_url: { answer: { ok: true } },
  }, overrides);
}

module.exports = { ME, ALICE, BOB, SERVER, TXID, qrSvg, tx, history, pending, state, scenario };
