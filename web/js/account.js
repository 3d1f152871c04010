// The Account view and the connection badge in the top bar: balance, the
// account's address with copy and full view, its QR code, and the server in
// use with its online / offline state.
(function (root) {
  'use strict';
  const V = (root.Vorinth = root.Vorinth || {});
  const { byId, setText, show, clear, announce, copyText } = V.dom;
  const fmt = V.format;
  const bridge = V.bridge;
  const store = V.store;

  const STATUS_WORDS = {
    unknown: 'Connecting…',
    online: 'Online',
    offline: 'Offline',
    error: 'Server problem',
  };

  let qrState = 'idle'; // "idle", "loading", "shown" or "failed"
  let qrAttempts = 0;

  function loadQr() {
    if (qrState === 'loading' || qrState === 'shown') return;
    qrState = 'loading';
    qrAttempts += 1;
    const tile = byId('qr-tile');
    bridge.call('qr').then(
      function (answer) {
        if (bridge.isObject(answer) && answer.ok === true) {
          try {
            const svg = V.qr.importSvg(answer.svg, 'QR code of your address');
            clear(tile);
            tile.appendChild(svg);
            tile.classList.add('qr-ready');
            qrState = 'shown';
            return;
          } catch (e) {
            showQrFailure(e.message);
            return;
          }
        }
        showQrFailure(bridge.answerError(answer));
      },
      function (err) {
        showQrFailure(err.message);
      }
    );
  }

  function showQrFailure(reason) {
    qrState = 'failed';
    const tile = byId('qr-tile');
    tile.classList.remove('qr-ready');
    clear(tile);
    const p = V.dom.el('p', 'qr-placeholder', 'QR code unavailable');
    p.title = fmt.clip(reason, 200);
    tile.appendChild(p);
  }

  // Net effect of the waiting transactions on this account.
  function pendingSummary(state, me) {
    const list = Array.isArray(state.pending) ? state.pending : [];
    let net = 0;
    let count = 0;
    list.forEach(function (tx) {
      if (!bridge.isObject(tx)) return;
      const amount = fmt.toNumber(tx.amount);
      if (!Number.isFinite(amount)) return;
      count += 1;
      if (tx.recipient === me && tx.sender !== me) net += amount;
      else if (tx.sender === me && tx.recipient !== me) net -= amount;
    });
    return { count: count, net: net };
  }

  function drawBalance(s) {
    const amountNode = byId('balance-amount');
    const text = s.state ? fmt.formatAmount(s.state.balance) : fmt.DASH;
    setText(amountNode, text);
    amountNode.classList.toggle('balance-long', text.length > 13);
    amountNode.classList.toggle('balance-huge', text.length > 20);
    amountNode.classList.toggle('balance-unknown', text === fmt.DASH);

    let note;
    const when = s.updatedAt ? fmt.formatClock(s.updatedAt) : '';
    if (s.status === 'online') note = 'Updated ' + when;
    else if (s.status === 'unknown') note = 'Loading your account…';
    else if (s.state) note = 'Last known balance, from ' + when + '.';
    else note = 'Balance unavailable until the server answers.';
    setText(byId('balance-note'), note);

    const pendingNode = byId('balance-pending');
    if (s.state) {
      const p = pendingSummary(s.state, s.address);
      if (p.count > 0) {
        const noun = p.count === 1 ? 'transaction' : 'transactions';
        const change = p.net === 0 ? '' : ', ' + fmt.formatSignedAmount(p.net, Math.sign(p.net)) + ' VRN';
        setText(pendingNode, p.count + ' pending ' + noun + change + ' (not yet in a block)');
        show(pendingNode, true);
        return;
      }
    }
    show(pendingNode, false);
  }

  function drawAddress(s) {
    if (s.address) {
      setText(byId('address-short'), fmt.shortAddress(s.address));
      setText(byId('address-full'), s.address);
    } else {
      setText(byId('address-short'), s.addressError ? 'Unavailable' : fmt.DASH);
    }
    byId('address-copy').disabled = !s.address;
    byId('address-toggle').disabled = !s.address;
  }

  function drawConnection(s) {
    const badge = byId('conn');
    badge.className = 'conn conn-' + s.status;
    setText(byId('conn-text'), STATUS_WORDS[s.status]);

    const server = typeof s.server === 'string' ? (s.server === '' ? '(none configured)' : s.server) : fmt.DASH;
    const serverNode = byId('server-url');
    setText(serverNode, server);
    serverNode.title = server;
    setText(byId('network-server'), server);
    byId('network-server').title = server;

    const statusNode = byId('server-status');
    setText(statusNode, STATUS_WORDS[s.status]);
    statusNode.className = 'status-' + s.status;
    setText(byId('server-height'), s.state ? fmt.formatBlock(s.state.height) || fmt.DASH : fmt.DASH);
    setText(byId('network-circulating'), s.state ? fmt.formatAmount(s.state.circulating) + ' VRN' : fmt.DASH);

    const message = byId('server-message');
    if (s.status === 'offline') {
      setText(message, 'The server cannot be reached. The wallet tries again every 15 seconds.');
      show(message, true);
    } else if (s.status === 'error') {
      setText(message, s.message);
      show(message, true);
    } else {
      show(message, false);
    }
    setText(byId('server-retry'), s.refreshing ? 'Refreshing…' : 'Refresh now');
  }

  let lastStatus = 'unknown';
  function draw(s) {
    drawBalance(s);
    drawAddress(s);
    drawConnection(s);
    if (s.status !== lastStatus && !s.refreshing) {
      if (s.status === 'online' && lastStatus !== 'unknown') announce('Back online.');
      lastStatus = s.status;
    }
    // A QR code that failed to draw is tried again, a few times, once the
    // wallet is known to work.
    if (s.status === 'online' && qrState === 'failed' && qrAttempts < 3) loadQr();
  }

  function init() {
    byId('address-toggle').addEventListener('click', function () {
      const button = byId('address-toggle');
      const open = button.getAttribute('aria-expanded') !== 'true';
      button.setAttribute('aria-expanded', open ? 'true' : 'false');
      setText(button, open ? 'Hide full' : 'Show full');
      show(byId('address-full'), open);
      show(byId('address-short'), !open);
      show(byId('address-note'), !open);
    });
    byId('address-copy').addEventListener('click', function () {
      const full = byId('address-full');
      const status = byId('address-copy-status');
      if (!store.address) return;
      // Keep the full address on screen so a fallback selection is visible.
      if (full.hidden) byId('address-toggle').click();
      copyText(store.address, full).then(function (how) {
        setText(status, how === 'copied' ? 'Address copied.' : 'Address selected: press Ctrl+C to copy.');
      });
    });
    byId('server-retry').addEventListener('click', function () {
      store.refresh();
    });
    store.subscribe(draw);
    loadQr();
  }

  V.account = { init: init, loadQr: loadQr };
})(window);
