// The confirm-then-act flow that the Send and Withdraw views share: a form,
// a confirmation panel with a submit and a back button, and a result box.
// A view names its elements by one prefix: PREFIX-form, PREFIX-confirm,
// PREFIX-confirm-title, PREFIX-submit, PREFIX-back and PREFIX-result.
(function (root) {
  'use strict';
  const V = (root.Vorinth = root.Vorinth || {});
  const { byId, setText, show, fillResult } = V.dom;

  // options:
  //   idleLabel, busyLabel: the submit button's text at rest and while the
  //     request runs;
  //   entryField: the field focused for a new entry after a success;
  //   backField: the field focused when the person goes back to the form;
  //   what: the request named in failure messages ("payment");
  //   onSubmit: called by the submit button while no request runs;
  //   onFinish: called as a request ends, after a success has reset the form.
  function confirmFlow(prefix, options) {
    let busy = false;
    const el = function (suffix) {
      return byId(prefix + '-' + suffix);
    };

    function showForm() {
      show(el('confirm'), false);
      show(el('form'), true);
    }

    function showConfirm() {
      show(el('result'), false);
      show(el('form'), false);
      show(el('confirm'), true);
      el('confirm-title').focus();
    }

    function setBusy(on) {
      busy = on;
      const submit = el('submit');
      submit.disabled = on;
      el('back').disabled = on;
      setText(submit, on ? options.busyLabel : options.idleLabel);
      el('confirm').setAttribute('aria-busy', on ? 'true' : 'false');
    }

    // Leaves the result of a success and brings back the empty form.
    function again() {
      show(el('result'), false);
      showForm();
      byId(options.entryField).focus();
    }

    // Shows the outcome above the form. After success the form is cleared
    // and put away until the person asks for it; after a failure it stays
    // exactly as it was.
    function finish(kind, title, lines, succeeded) {
      setBusy(false);
      if (succeeded) el('form').reset();
      if (options.onFinish) options.onFinish();
      show(el('confirm'), false);
      show(el('form'), !succeeded);
      const box = el('result');
      fillResult(box, kind, title, lines);
      box.tabIndex = -1;
      box.focus();
    }

    // Calls bridge operation `name` with `args`. A successful answer goes to
    // succeeded(answer), which gives the result's { title, lines }; any
    // other answer, or a call that fails, is shown as a failure.
    function run(name, args, succeeded) {
      setBusy(true);
      V.bridge.call(name, args).then(
        function (answer) {
          if (V.bridge.isObject(answer) && answer.ok === true) {
            const shown = succeeded(answer);
            finish('ok', shown.title, shown.lines, true);
            V.store.refresh();
          } else {
            const f = V.outcome.failure(answer, options.what);
            finish('error', f.title, f.lines, false);
          }
        },
        function (err) {
          const f = V.outcome.rejected(err, options.what);
          finish('error', f.title, f.lines, false);
        }
      );
    }

    el('back').addEventListener('click', function () {
      showForm();
      byId(options.backField).focus();
    });
    el('submit').addEventListener('click', function () {
      if (!busy) options.onSubmit();
    });

    return { showConfirm: showConfirm, again: again, run: run };
  }

  V.confirmFlow = confirmFlow;
})(window);
