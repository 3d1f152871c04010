// The Deposit view: start a deposit, open its checkout in the system
// browser, follow its status with a growing interval until it is paid or
// cancelled, offer to cancel it, and refresh the balance once it is paid.
(function (root) {
  'use strict';
  const V = (root.Vorinth = root.Vorinth || {});
  const { byId, setText, show, announce } = V.dom;
  const fmt = V.format;
  const bridge = V.bridge;
  const store = V.store;

  // Waits between status checks, in milliseconds; the last one repeats.
  const POLL_DELAYS = [2000, 3000, 5000, 8000, 13000, 20000, 30000];

  let session = null; // { id, amount, url, state, attempt, timer, checking }
  let starting = false;

  function setFormError(text) {
    const box = byId('deposit-error');
    setText(box, text);
    show(box, !!text);
  }

  function nextDelay() {
    const i = Math.min(session.attempt, POLL_DELAYS.length - 1);
    session.attempt += 1;
    return POLL_DELAYS[i];
  }

  function schedule(delay) {
    clearTimeout(session.timer);
    const current = session;
    current.timer = setTimeout(function () {
      if (session === current) check();
    }, delay);
  }

  function setStatus(text, detail) {
    setText(byId('deposit-status'), text);
    if (detail !== undefined) setText(byId('deposit-detail'), detail);
  }

  function openCheckout() {
    if (!session || !bridge.isWebUrl(session.url)) return;
    bridge.call('open_url', { url: session.url }).catch(function (err) {
      setText(byId('deposit-detail'), 'The browser could not be opened: ' + fmt.clip(err.message, 200));
    });
  }

  function hostOf(url) {
    try {
      return new URL(url).host;
    } catch (e) {
      return '';
    }
  }

  // Shows the finished state (paid or cancelled) and stops checking. The
  // note of the last check, or of a failed one, belongs to the waiting
  // state and goes with it.
  function settle(state, answer) {
    clearTimeout(session.timer);
    session.state = state;
    setText(byId('deposit-check-note'), '');
    const amountNumber = fmt.toNumber(answer && answer.amount);
    const amount = fmt.formatAmount(Number.isFinite(amountNumber) ? amountNumber : session.amount);
    const txidNode = byId('deposit-txid');
    if (state === 'paid') {
      setStatus('Payment received',
        amount + ' VRN are being added to your account. They count in your balance from the next block.');
      const txid = answer && typeof answer.txid === 'string' ? answer.txid : '';
      setText(txidNode, txid ? 'Transaction ID: ' + fmt.clip(txid, 200) : '');
      show(txidNode, !!txid);
      store.refresh();
    } else {
      setStatus('Deposit cancelled', 'The deposit of ' + amount + ' VRN was cancelled; nothing will be added.');
      show(txidNode, false);
    }
    byId('deposit-session').className = 'card session session-' + state;
    show(byId('deposit-actions'), false);
    show(byId('deposit-done-actions'), true);
    announce(byId('deposit-status').textContent);
  }

  // Handles an answer of deposit_status or deposit_cancel: true when the
  // deposit is finished, false when it is still waiting, null for a failure.
  function handleAnswer(answer) {
    if (bridge.isObject(answer) && answer.ok === true) {
      if (answer.status === 'paid' || answer.status === 'cancelled') {
        settle(answer.status, answer);
        return true;
      }
      const status = answer.status === 'pending' ? 'Waiting for payment' : 'Status: ' + fmt.clip(answer.status, 60);
      setStatus(status);
      show(byId('deposit-done-actions'), false);
      setText(byId('deposit-check-note'), 'Last checked ' + fmt.formatClock(new Date()) + '.');
      return false;
    }
    return null;
  }

  function check() {
    if (!session || session.state !== 'waiting' || session.checking) return;
    const current = session;
    current.checking = true;
    bridge.call('deposit_status', { session_id: current.id }).then(
      function (answer) {
        current.checking = false;
        if (session !== current || current.state !== 'waiting') return;
        const done = handleAnswer(answer);
        if (done === true) return;
        if (done === null) {
          const reason = bridge.answerError(answer);
          const delay = nextDelay();
          setText(byId('deposit-check-note'), 'Could not check the payment: ' + reason + '. Trying again in ' +
            Math.round(delay / 1000) + ' seconds.');
          // When the server itself objects (rather than being out of reach)
          // the session may be gone for good: let the person leave it.
          if (reason !== 'server unreachable') show(byId('deposit-done-actions'), true);
          schedule(delay);
          return;
        }
        schedule(nextDelay());
      },
      function (err) {
        current.checking = false;
        if (session !== current || current.state !== 'waiting') return;
        const delay = nextDelay();
        setText(byId('deposit-check-note'), bridge.rejectionText(err) + ' Trying again in ' +
          Math.round(delay / 1000) + ' seconds.');
        schedule(delay);
      }
    );
  }

  function checkNow() {
    if (!session || session.state !== 'waiting') return;
    session.attempt = 0;
    clearTimeout(session.timer);
    check();
  }

  function cancel() {
    if (!session || session.state !== 'waiting') return;
    const current = session;
    const button = byId('deposit-cancel');
    button.disabled = true;
    setText(button, 'Cancelling…');
    function restore() {
      button.disabled = false;
      setText(button, 'Cancel deposit');
    }
    bridge.call('deposit_cancel', { session_id: current.id }).then(
      function (answer) {
        restore();
        if (session !== current || current.state !== 'waiting') return;
        const done = handleAnswer(answer);
        if (done === null) {
          setText(byId('deposit-check-note'), 'The deposit was not cancelled: ' + bridge.answerError(answer) + '.');
        }
      },
      function (err) {
        restore();
        if (session !== current) return;
        setText(byId('deposit-check-note'), 'The deposit was not cancelled. ' + bridge.rejectionText(err));
      }
    );
  }

  function beginSession(answer, amount) {
    session = {
      id: answer.session_id,
      amount: amount,
      url: answer.checkout_url,
      state: 'waiting',
      attempt: 0,
      timer: 0,
      checking: false,
    };
    const shown = fmt.formatAmount(amount);
    setText(byId('deposit-session-title'), 'Deposit of ' + shown + ' VRN');
    byId('deposit-session').className = 'card session session-waiting';
    let detail;
    if (bridge.isWebUrl(session.url)) {
      const host = hostOf(session.url);
      detail = 'Checkout opened in your browser' + (host ? ' at ' + host : '') +
        '. Finish the payment there; this window follows it.';
    } else {
      detail = 'The server gave no checkout link that can be opened. You can cancel this deposit.';
    }
    setStatus('Waiting for payment', detail);
    setText(byId('deposit-check-note'), '');
    show(byId('deposit-txid'), false);
    show(byId('deposit-open'), bridge.isWebUrl(session.url));
    show(byId('deposit-actions'), true);
    show(byId('deposit-done-actions'), false);
    show(byId('deposit-form'), false);
    show(byId('deposit-session'), true);
    byId('deposit-session-title').focus();
    openCheckout();
    schedule(nextDelay());
  }

  function start() {
    if (starting) return;
    setFormError('');
    const field = byId('deposit-amount');
    field.removeAttribute('aria-invalid');
    const amount = fmt.parseAmountInput(field.value);
    if (!amount.ok) {
      setFormError(amount.reason);
      field.setAttribute('aria-invalid', 'true');
      field.focus();
      return;
    }
    starting = true;
    const button = byId('deposit-start');
    button.disabled = true;
    setText(button, 'Starting…');
    function restore() {
      starting = false;
      button.disabled = false;
      setText(button, 'Continue to checkout');
    }
    bridge.call('deposit_start', { amount: amount.value, method: byId('deposit-method').value }).then(
      function (answer) {
        restore();
        const id = bridge.isObject(answer) ? answer.session_id : undefined;
        if (bridge.isObject(answer) && answer.ok === true && (typeof id === 'string' || typeof id === 'number') &&
            id !== '') {
          beginSession(answer, amount.value);
        } else if (bridge.isObject(answer) && answer.ok === true) {
          setFormError('The server did not start a deposit session. Please try again.');
        } else {
          const reason = bridge.answerError(answer);
          setFormError(reason === 'server unreachable'
            ? 'The server could not be reached, so no deposit was started. Please try again.'
            : 'The deposit was not started: ' + reason + '.');
        }
      },
      function (err) {
        restore();
        setFormError('The deposit was not started. ' + bridge.rejectionText(err));
      }
    );
  }

  function reset() {
    if (session) clearTimeout(session.timer);
    session = null;
    show(byId('deposit-session'), false);
    show(byId('deposit-form'), true);
    byId('deposit-amount').focus();
  }

  function drawHealth(text, kind) {
    const node = byId('deposit-health');
    setText(node, text);
    node.className = 'hint hint-' + kind;
  }

  function init() {
    byId('deposit-form').addEventListener('submit', function (ev) {
      ev.preventDefault();
      start();
    });
    byId('deposit-open').addEventListener('click', openCheckout);
    byId('deposit-check').addEventListener('click', checkNow);
    byId('deposit-cancel').addEventListener('click', cancel);
    byId('deposit-new').addEventListener('click', reset);
    // Coming back from the browser is the moment a payment is likely done:
    // check at once when the window regains focus after losing it.
    let away = false;
    window.addEventListener('blur', function () {
      away = true;
    });
    window.addEventListener('focus', function () {
      if (away) checkNow();
      away = false;
    });
  }

  V.deposit = { init: init, drawHealth: drawHealth };
})(window);
