// The booth in headless Chromium, served by the ballot box: a voter votes by keyboard alone and
// casts; a second voter audits, checks that the audited ballot opens to the choice, and casts
// the fresh ballot. Then the timing of enc with its proof in the page, and a screenshot.
// Usage: node browser_test.mjs URL SCREENSHOT.png MEASUREMENTS.json
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { chromium } from 'playwright-core';

const [url, screenshot, measurements] = process.argv.slice(2);
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  args: ['--no-sandbox'],
});
const requests = [];
async function open() {
  const page = await (await browser.newContext({ viewport: { width: 900, height: 1000 } })).newPage();
  page.on('request', (request) => requests.push(request.url()));
  page.on('pageerror', (error) => { throw error; });
  await page.goto(url);
  await page.getByRole('radio', { name: 'Option 1' }).waitFor();
  return page;
}
const status = (page) => page.getByRole('status').textContent();

try {
  // The first voter: Tab to the options, arrow to option 2, Tab to Encrypt, Enter; the focus
  // then lands on the ballot's heading, and Tab reaches Cast.
  const first = await open();
  await first.keyboard.press('Tab');
  await first.keyboard.press('ArrowDown');
  assert.ok(await first.getByRole('radio', { name: 'Option 2' }).isChecked());
  await first.keyboard.press('Tab');
  await first.keyboard.press('Enter');
  await first.getByRole('heading', { name: 'Your encrypted ballot' }).waitFor();
  const firstCode = await first.getByLabel('Ballot code').textContent();
  assert.match(firstCode, /^[0-9a-f]{64}$/);
  await first.keyboard.press('Tab');
  assert.equal(await first.evaluate(() => document.activeElement.id), 'cast');
  await first.keyboard.press('Enter');
  await first.getByRole('heading', { name: 'Ballot cast' }).waitFor();
  assert.match(await first.locator('#cast-result').textContent(), new RegExp(firstCode));

  // The second voter audits a ballot of option 3, then casts the fresh one.
  const second = await open();
  await second.getByRole('radio', { name: 'Option 3' }).check();
  await second.getByRole('button', { name: 'Encrypt my choice' }).click();
  await second.getByRole('heading', { name: 'Your encrypted ballot' }).waitFor();
  const auditedCode = await second.getByLabel('Ballot code').textContent();
  await second.getByRole('button', { name: 'Audit' }).click();
  await second.waitForFunction(() =>
    document.getElementById('status').textContent.startsWith('Audited ballot opened'));
  assert.match(await second.locator('#audit-result').textContent(), /opens to option 3, your choice/);
  const freshCode = await second.getByLabel('Ballot code').textContent();
  assert.notEqual(freshCode, auditedCode);
  assert.match(await status(second), /A fresh ballot is ready/);
  await second.screenshot({ path: screenshot, fullPage: true });
  await second.getByRole('button', { name: 'Cast' }).click();
  await second.getByRole('heading', { name: 'Ballot cast' }).waitFor();

  // enc with its proof, 4 options, in a freshly opened page: the first ballot, which is what a
  // voter waits for (the engine's first compilation of the module), then each of many runs
  // timed alone once the engine has had 50 runs to optimise the module.
  const fresh = await open();
  const times = await fresh.evaluate(() => {
    const { booth, election } = window.ectallyBooth;
    const out = [];
    for (let i = 0; i < 250; ++i) {
      const started = performance.now();
      booth.encrypt(election.params, election.electionId, election.jointKey, 1 + (i % 4), 4);
      out.push(performance.now() - started);
    }
    return { first: out[0], steady: out.slice(50).sort((a, b) => a - b) };
  });
  const median = times.steady[Math.floor(times.steady.length / 2)];
  fs.writeFileSync(measurements,
    JSON.stringify({ enc_proved_4_options_ms: median, first_ballot_ms: times.first }) + '\n');
  console.log(`enc with its proof, 4 options, in Chromium: median ${median.toFixed(2)} ms, ` +
    `first ballot of a fresh page ${times.first.toFixed(2)} ms`);

  // Nothing came from anywhere but the ballot box's own address.
  const origin = new URL(url).origin;
  assert.deepEqual(requests.filter((r) => !r.startsWith(origin) && !r.startsWith('blob:')), []);
  console.log('browser test: 2 voters, 1 audit: passed');
} finally {
  await browser.close();
}
