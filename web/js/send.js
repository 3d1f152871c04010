// The Send view: recipient, amount and memo; a confirmation step that shows
// all three in full; then the answer in plain words. The form keeps its
// entries on every failure and is cleared only after a payment is accepted.
(function (root) {
  'use strict';
  const V = (root.Vorinth = root.Vorinth || {});
  const { byId, setText, show, fillResult } = V.dom;
  const fmt = V.format;
  const bridge = V.bridge;
  const store = V.store;
  const outcome = V.outcome;

  let pending = null; // the payment shown for confirmation
  let busy = false;

  function setError(text, field) {
    const box = byId('send-error');
    setText(box, text);
    show(box, !!text);
    ['send-to', 'send-amount'].forEach(function (id) {
      byId(id).removeAttribute('aria-invalid');
    });
    if (field) {
      field.setAttribute('aria-invalid', 'true');
      field.focus();
    }
  }

  // Gentle check of the recipient's form: a warning, never a block.
  function recipientWarning(to) {
    if (to === '' || fmt.looksLikeAddress(to)) return '';
    return 'This does not look like a Vorinth address (64 characters, 0–9 and a–f). The server decides; check it before sending.';
  }

  function updateToHint() {
    const to = byId('send-to').value.trim();
    const hint = byId('send-to-hint');
    const warning = recipientWarning(to);
    setText(hint, warning || '64 characters, 0–9 and a–f.');
    hint.classList.toggle('hint-warn', !!warning);
  }

  function updateAvailable(s) {
    setText(byId('send-amount-hint'), V.spendable.hint(s));
  }

  function showForm() {
    show(byId('send-confirm'), false);
    show(byId('send-form'), true);
  }

  function review() {
    setError('');
    const toField = byId('send-to');
    const to = toField.value.trim();
    if (to === '') {
      setError('Enter the recipient’s address.', toField);
      return;
    }
    const amountField = byId('send-amount');
    const amount = fmt.parseAmountInput(amountField.value);
    if (!amount.ok) {
      setError(amount.reason, amountField);
      return;
    }
    const memo = byId('send-memo').value;
    pending = { to: to, amount: amount.value, memo: memo };

    const warnings = [];
    const formWarning = recipientWarning(to);
    if (formWarning) warnings.push(formWarning);
    if (store.address && to.toLowerCase() === store.address.toLowerCase()) {
      warnings.push('This is your own address.');
    }
    if (!amount.exact) {
      warnings.push('The amount cannot be kept to every digit typed; ' + fmt.formatAmount(amount.value) +
        ' VRN will be sent.');
    }
    const overspend = V.spendable.overspendWarning(store, amount.value);
    if (overspend) warnings.push(overspend);

    setText(byId('send-confirm-amount'), fmt.formatAmount(amount.value) + ' VRN');
    setText(byId('send-confirm-to'), to);
    const memoNode = byId('send-confirm-memo');
    setText(memoNode, memo === '' ? 'No memo' : memo);
    memoNode.classList.toggle('muted', memo === '');
    const warningNode = byId('send-confirm-warning');
    setText(warningNode, warnings.join(' '));
    show(warningNode, warnings.length > 0);

    show(byId('send-result'), false);
    show(byId('send-form'), false);
    show(byId('send-confirm'), true);
    byId('send-confirm-title').focus();
  }

  function setBusy(on) {
    busy = on;
    const submit = byId('send-submit');
    submit.disabled = on;
    byId('send-back').disabled = on;
    setText(submit, on ? 'Sending…' : 'Send now');
    byId('send-confirm').setAttribute('aria-busy', on ? 'true' : 'false');
  }

  // Leaves the result of a success and brings back the empty form.
  function again() {
    show(byId('send-result'), false);
    showForm();
    byId('send-to').focus();
  }

  // Shows the outcome above the form. After success the form is cleared
  // and put away until the person asks for it; after a failure it stays
  // exactly as it was.
  function finish(kind, title, lines, succeeded) {
    setBusy(false);
    if (succeeded) byId('send-form').reset();
    updateToHint();
    show(byId('send-confirm'), false);
    show(byId('send-form'), !succeeded);
    const box = byId('send-result');
    fillResult(box, kind, title, lines);
    box.tabIndex = -1;
    box.focus();
  }

  function submit() {
    if (busy || !pending) return;
    const payment = pending;
    setBusy(true);
    bridge.call('send', { to: payment.to, amount: payment.amount, memo: payment.memo }).then(
      function (answer) {
        if (bridge.isObject(answer) && answer.ok === true) {
          pending = null;
          const lines = outcome.success(
            fmt.formatAmount(payment.amount) + ' VRN to ' + fmt.shortAddress(payment.to) + '.', answer.txid,
            'It shows as pending in History until the next block.', 'New payment', again);
          finish('ok', 'Payment sent', lines, true);
          store.refresh();
        } else {
          const f = outcome.failure(answer, 'payment');
          finish('error', f.title, f.lines, false);
        }
      },
      function (err) {
        const f = outcome.rejected(err, 'payment');
        finish('error', f.title, f.lines, false);
      }
    );
  }

  function init() {
    byId('send-form').addEventListener('submit', function (ev) {
      ev.preventDefault();
      review();
    });
    byId('send-to').addEventListener('input', function () {
      updateToHint();
      byId('send-to').removeAttribute('aria-invalid');
    });
    byId('send-to').addEventListener('keydown', function (ev) {
      // The address field is a textarea only so long addresses wrap; Enter
      // reviews the payment as in the other fields.
      if (ev.key === 'Enter') {
        ev.preventDefault();
        review();
      }
    });
    byId('send-amount').addEventListener('input', function () {
      byId('send-amount').removeAttribute('aria-invalid');
    });
    byId('send-back').addEventListener('click', function () {
      showForm();
      byId('send-amount').focus();
    });
    byId('send-submit').addEventListener('click', submit);
    store.subscribe(updateAvailable);
  }

  V.send = { init: init };
})(window);
