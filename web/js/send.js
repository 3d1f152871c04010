// The Send view: recipient, amount and memo; a confirmation step that shows
// all three in full; then the answer in plain words. The form keeps its
// entries on every failure and is cleared only after a payment is accepted.
(function (root) {
  'use strict';
  const V = (root.Vorinth = root.Vorinth || {});
  const { byId, setText, show } = V.dom;
  const fmt = V.format;
  const store = V.store;
  const outcome = V.outcome;

  let pending = null; // the payment shown for confirmation
  let flow = null;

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
    flow.showConfirm();
  }

  function submit() {
    if (!pending) return;
    const payment = pending;
    flow.run('send', { to: payment.to, amount: payment.amount, memo: payment.memo }, function (answer) {
      pending = null;
      return {
        title: 'Payment sent',
        lines: outcome.success(
          fmt.formatAmount(payment.amount) + ' VRN to ' + fmt.shortAddress(payment.to) + '.', answer.txid,
          'It shows as pending in History until the next block.', 'New payment', flow.again),
      };
    });
  }

  function init() {
    flow = V.confirmFlow('send', {
      idleLabel: 'Send now',
      busyLabel: 'Sending…',
      entryField: 'send-to',
      backField: 'send-amount',
      what: 'payment',
      onSubmit: submit,
      onFinish: updateToHint,
    });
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
    store.subscribe(updateAvailable);
  }

  V.send = { init: init };
})(window);
