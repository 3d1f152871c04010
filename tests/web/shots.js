// Screenshots of each main view with the mock bridge, for a person to look
// at: node shots.js [DIR] writes web-*.png into DIR (default /tmp).

'use strict';

const path = require('node:path');
const { launch, openPage, until } = require('./harness');
const fx = require('./fixtures');

async function main() {
  const dir = process.argv[2] || '/tmp';
  const browser = await launch();
  const shot = (page, name) => page.screenshot({ path: path.join(dir, `web-${name}.png`) });
  try {
    const s = await openPage(browser, fx.scenario({
      version: { answer: { current: '1.1.1', latest: '1.2.0', update_available: true,
        download_url: 'https://vorinth.example/download' } },
    }));
    const { page } = s;
    await until(page, () => document.getElementById('conn-text').textContent === 'Online');
    await until(page, () => document.querySelector('.qr-svg'));
    await shot(page, 'account');
    await page.click('#address-toggle');
    await shot(page, 'account-full');

    await page.click('#tab-send');
    await page.fill('#send-to', fx.ALICE);
    await page.fill('#send-amount', '12.5');
    await page.fill('#send-memo', 'Dinner on Friday');
    await shot(page, 'send');
    await page.click('#send-review');
    await shot(page, 'send-confirm');
    await page.click('#send-submit');
    await until(page, () => !document.getElementById('send-result').hidden);
    await shot(page, 'send-done');

    await page.click('#tab-deposit');
    await page.fill('#deposit-amount', '25');
    await shot(page, 'deposit');
    await page.click('#deposit-start');
    await until(page, () => !document.getElementById('deposit-session').hidden);
    await shot(page, 'deposit-waiting');

    await page.click('#tab-withdraw');
    await page.fill('#withdraw-amount', '100');
    await shot(page, 'withdraw');
    await page.click('#withdraw-review');
    await shot(page, 'withdraw-confirm');

    await page.click('#tab-history');
    await page.click('.tx:nth-child(2) summary');
    await shot(page, 'history');

    await page.click('#tab-service');
    await shot(page, 'service');
    await s.close();

    const off = await openPage(browser, fx.scenario({
      state: { answer: { ok: false, offline: true } },
      health: { answer: { ok: false, error: 'server unreachable' } },
    }));
    await until(off.page, () => document.getElementById('conn-text').textContent === 'Offline');
    await shot(off.page, 'offline');
    await off.page.click('#tab-send');
    await off.page.fill('#send-to', 'not-an-address');
    await off.page.fill('#send-amount', '5');
    await off.set('send', { answer: { ok: false, error: 'insufficient balance' } });
    await off.page.click('#send-review');
    await off.page.click('#send-submit');
    await until(off.page, () => !document.getElementById('send-result').hidden);
    await shot(off.page, 'send-refused');
    await off.close();
  } finally {
    await browser.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
