// What the wallet can still spend, as the ledger server judges a new transfer
// or burn: the last known balance less the amounts of this wallet's own
// transactions still waiting for a block (transfers and burns alike).
// Coins waiting to arrive add nothing until they are sealed. The figures are
// whole hundred-millionths of a coin (BigInt), so the subtraction is exact.
(function (root) {
  'use strict';
  const V = (root.Vorinth = root.Vorinth || {});
  const fmt = V.format;
  const bridge = V.bridge;

  // The wallet's own address: the one the bridge reported, else the one the
  // state answer names; the empty text while neither is known.
  function ownAddress(s) {
    if (typeof s.address === 'string' && s.address !== '') return s.address;
    return typeof s.state.address === 'string' ? s.state.address : '';
  }

  // Figures of the store `s`: { balance, pending, available }, each a BigInt
  // count of hundred-millionths. `pending` adds up the positive, finite
  // amounts of the waiting entries sent by this wallet; `available` is the
  // balance less that, never below zero. Null without a state or without a
  // usable balance in it.
  function figures(s) {
    if (!s || !s.state) return null;
    const balance = fmt.toUnits(s.state.balance);
    if (balance === null) return null;
    const me = ownAddress(s);
    let pending = 0n;
    if (me !== '' && Array.isArray(s.state.pending)) {
      s.state.pending.forEach(function (tx) {
        if (!bridge.isObject(tx) || tx.sender !== me) return;
        const amount = fmt.toUnits(tx.amount);
        if (amount !== null && amount > 0n) pending += amount;
      });
    }
    const left = balance - pending;
    return { balance: balance, pending: pending, available: left > 0n ? left : 0n };
  }

  // Text for the hint under an amount field: "Available: 1,222.05 VRN
  // (12.5 pending)", or "Available: —" while the balance is unknown.
  function hint(s) {
    const f = figures(s);
    if (!f) return 'Available: ' + fmt.DASH;
    const text = 'Available: ' + fmt.formatUnits(f.available) + ' VRN';
    return f.pending > 0n ? text + ' (' + fmt.formatUnits(f.pending) + ' pending)' : text;
  }

  // A warning when `amount` (a number) is more than the store `s` shows as
  // available; the empty text when it is not, or when nothing is known.
  function overspendWarning(s, amount) {
    const f = figures(s);
    const units = fmt.toUnits(amount);
    if (!f || units === null || units <= f.available) return '';
    if (f.pending === 0n) {
      return 'This is more than your last known balance of ' + fmt.formatUnits(f.balance) +
        ' VRN; the server will likely refuse it.';
    }
    return 'This is more than the ' + fmt.formatUnits(f.available) + ' VRN available: your last known balance of ' +
      fmt.formatUnits(f.balance) + ' VRN less ' + fmt.formatUnits(f.pending) +
      ' VRN still waiting for a block. The server will likely refuse it.';
  }

  V.spendable = { figures: figures, hint: hint, overspendWarning: overspendWarning };
})(window);
