// The Withdraw view: amount and payout method, a confirmation step, then the
// answer in plain words. Entries are kept on every failure.
(function (root) {
  'use strict';
  const V = (root.Vorinth = root.Vorinth || {});
  const { byId, setText, show, fillResult } = V.dom;
  const fmt = V.format;
  const bridge = V.bridge;
  const store = V.store;
  const outcome = V.outcome;

  let pending = null; // { amount, method, methodLabel }
  let busy = false;

  function setError(text) {
    const box = byId('withdraw-error');
    setText(box, text);
    show(box, !!text);
  }

  function updateAvailable(s) {
    setText(byId('withdraw-amount-hint'), V.spendable.hint(s));
  }

  function showForm() {
    show(byId('withdraw-confirm'), false);
    show(byId('withdraw-form'), true);
  }

  function review() {
    setError('');
    const field = byId('withdraw-amount');
    field.removeAttribute('aria-invalid');
    const amount = fmt.parseAmountInput(field.value);
    if (!amount.ok) {
      setError(amount.reason);
      field.setAttribute('aria-invalid', 'true');
      field.focus();
      return;
    }
    const select = byId('withdraw-method');
    const option = select.options[select.selectedIndex];
    pending = { amount: amount.value, method: select.value, methodLabel: option ? option.textContent : select.value };

    setText(byId('withdraw-confirm-amount'), fmt.formatAmount(amount.value) + ' VRN');
    setText(byId('withdraw-confirm-method'), pending.methodLabel);
    const warning = byId('withdraw-confirm-warning');
    const warnings = [];
    if (!amount.exact) {
      warnings.push('The amount cannot be kept to every digit typed; ' + fmt.formatAmount(amount.value) +
        ' VRN will be withdrawn.');
    }
    const overspend = V.spendable.overspendWarning(store, amount.value);
    if (overspend) warnings.push(overspend);
    setText(warning, warnings.join(' '));
    show(warning, warnings.length > 0);

    show(byId('withdraw-result'), false);
    show(byId('withdraw-form'), false);
    show(byId('withdraw-confirm'), true);
    byId('withdraw-confirm-title').focus();
  }

  function setBusy(on) {
    busy = on;
    const submit = byId('withdraw-submit');
    submit.disabled = on;
    byId('withdraw-back').disabled = on;
    setText(submit, on ? 'Withdrawing…' : 'Withdraw now');
    byId('withdraw-confirm').setAttribute('aria-busy', on ? 'true' : 'false');
  }

  // Leaves the result of a success and brings back the empty form.
  function again() {
    show(byId('withdraw-result'), false);
    showForm();
    byId('withdraw-amount').focus();
  }

  // Shows the outcome above the form. After success the form is cleared
  // and put away until the person asks for it; after a failure it stays
  // exactly as it was.
  function finish(kind, title, lines, succeeded) {
    setBusy(false);
    if (succeeded) byId('withdraw-form').reset();
    show(byId('withdraw-confirm'), false);
    show(byId('withdraw-form'), !succeeded);
    const box = byId('withdraw-result');
    fillResult(box, kind, title, lines);
    box.tabIndex = -1;
    box.focus();
  }

  function submit() {
    if (busy || !pending) return;
    const request = pending;
    setBusy(true);
    bridge.call('withdraw', { amount: request.amount, method: request.method }).then(
      function (answer) {
        if (bridge.isObject(answer) && answer.ok === true) {
          pending = null;
          let status = '';
          if (answer.status === 'queued') status = ' Queued for payout.';
          else if (typeof answer.status === 'string' && answer.status !== '') {
            status = ' Status: ' + fmt.clip(answer.status, 60) + '.';
          }
          const lines = outcome.success(
            fmt.formatAmount(request.amount) + ' VRN by ' + request.methodLabel + '.' + status, answer.txid,
            'The coins leave your balance with the next block; the payout follows.', 'New withdrawal', again);
          finish('ok', 'Withdrawal requested', lines, true);
          store.refresh();
        } else {
          const f = outcome.failure(answer, 'withdrawal');
          finish('error', f.title, f.lines, false);
        }
      },
      function (err) {
        const f = outcome.rejected(err, 'withdrawal');
        finish('error', f.title, f.lines, false);
      }
    );
  }

  function init() {
    byId('withdraw-form').addEventListener('submit', function (ev) {
      ev.preventDefault();
      review();
    });
    byId('withdraw-amount').addEventListener('input', function () {
      byId('withdraw-amount').removeAttribute('aria-invalid');
    });
    byId('withdraw-back').addEventListener('click', function () {
      showForm();
      byId('withdraw-amount').focus();
    });
    byId('withdraw-submit').addEventListener('click', submit);
    store.subscribe(updateAvailable);
  }

  V.withdraw = { init: init };
})(window);
