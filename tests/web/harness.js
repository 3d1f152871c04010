// Opens the wallet page in Debian's headless Chromium at the window's size,
// with the mock bridge installed before the page's scripts, and watches
// for console errors, page errors, policy violations and any request that
// is not for a local file.

'use strict';

const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { chromium } = require('playwright-core');
const { installMock } = require('./mock');

const INDEX = pathToFileURL(path.resolve(__dirname, '../../web/index.html')).href;
const WIDTH = 452;
const HEIGHT = 812;

function launch() {
  return chromium.launch({
    executablePath: process.env.VORINTH_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}

// Opens the page with the given mock script. With `clock: true` the page's
// timers and Date are fake and stand still until the test advances them.
async function openPage(browser, scenario, options = {}) {
  const context = await browser.newContext({ viewport: { width: WIDTH, height: HEIGHT }, reducedMotion: 'reduce' });
  // Actions that cannot happen fail fast rather than at the test's bound.
  context.setDefaultTimeout(5000);
  const page = await context.newPage();
  const problems = [];
  const requests = [];
  page.on('console', (msg) => {
    if (msg.type() === 'error' || msg.type() === 'warning') problems.push(`console ${msg.type()}: ${msg.text()}`);
  });
  page.on('pageerror', (err) => problems.push(`page error: ${err.message}`));
  page.on('request', (req) => requests.push(req.url()));
  if (options.clock) {
    const start = Date.parse('2025-01-15T10:00:00Z');
    await page.clock.install({ time: start });
    await page.clock.pauseAt(start + 1000);
  }
  // `noApi: true` opens the page as if the bridge were missing.
  if (!options.noApi) await page.addInitScript(installMock, scenario);
  await page.goto(INDEX);
  if (options.noApi) await page.waitForFunction(() => window.Vorinth && window.Vorinth.store);
  else await page.waitForFunction(() => window.Vorinth && window.__mock.calls.length > 0);
  const session = {
    page,
    problems,
    requests,
    close: () => context.close(),
    calls: (op) => page.evaluate((o) => window.__mock.callsOf(o), op),
    set: (op, steps) => page.evaluate(([o, s]) => window.__mock.set(o, s), [op, steps]),
    text: (selector) => page.locator(selector).innerText(),
    // Requests for anything but the page's own files.
    foreignRequests: () => requests.filter((u) => !u.startsWith('file://')),
    csp: () => page.evaluate(() => window.__mock.csp),
  };
  return session;
}

// Registers one browser for the test file: started before the first test
// and closed after the last. Answers a function that gives the browser.
function useBrowser() {
  const { before, after } = require('node:test');
  let browser = null;
  before(async () => {
    browser = await launch();
  });
  after(async () => {
    if (browser) await browser.close();
  });
  return () => browser;
}

// Waits until `fn` (run in the page) is truthy; a short bound keeps a
// failing test quick.
function until(page, fn, arg) {
  return page.waitForFunction(fn, arg, { timeout: 5000 });
}

// Bound on each test; a test that hangs fails instead of stalling the run.
const TEST = { timeout: 30000 };

module.exports = { launch, useBrowser, openPage, until, TEST, INDEX, WIDTH, HEIGHT };
