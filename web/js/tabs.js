// The section tabs: one tab selected at a time, its panel shown. Follows the
// usual tab pattern: Tab enters the tab list at the selected tab, the arrow
// keys, Home and End move between tabs and select them.
(function (root) {
  'use strict';
  const V = (root.Vorinth = root.Vorinth || {});

  let tabs = [];
  const listeners = [];

  function select(tab, moveFocus) {
    tabs.forEach(function (t) {
      const chosen = t === tab;
      t.setAttribute('aria-selected', chosen ? 'true' : 'false');
      t.tabIndex = chosen ? 0 : -1;
      document.getElementById(t.getAttribute('aria-controls')).hidden = !chosen;
    });
    if (moveFocus) tab.focus();
    const name = tab.id.replace(/^tab-/, '');
    listeners.forEach(function (fn) {
      fn(name);
    });
  }

  function init() {
    tabs = Array.from(document.querySelectorAll('[role="tab"]'));
    tabs.forEach(function (tab, i) {
      tab.addEventListener('click', function () {
        select(tab, false);
      });
      tab.addEventListener('keydown', function (ev) {
        let next = -1;
        if (ev.key === 'ArrowRight') next = (i + 1) % tabs.length;
        else if (ev.key === 'ArrowLeft') next = (i - 1 + tabs.length) % tabs.length;
        else if (ev.key === 'Home') next = 0;
        else if (ev.key === 'End') next = tabs.length - 1;
        if (next >= 0) {
          ev.preventDefault();
          select(tabs[next], true);
        }
      });
    });
  }

  // Shows the section called `name` ("account", "send", ...).
  function show(name) {
    const tab = document.getElementById('tab-' + name);
    if (tab) select(tab, false);
  }

  function onChange(fn) {
    listeners.push(fn);
  }

  V.tabs = { init: init, show: show, onChange: onChange };
})(window);
