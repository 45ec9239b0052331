// The results page in headless Chromium, opened from its files and from a web server: the
// chart's and the table's numbers are the record's tally, the report is `ectally verify`'s,
// the lookup finds a cast code and an audited one and refuses an unknown and a malformed one,
// all by keyboard alone; the page fits a 360 px phone, loads nothing from elsewhere and
// breaks no rule of its Content-Security-Policy; each file offered for download has the
// SHA-256 shown beside it.
// Usage: node board_test.mjs SITE_FOLDER SERVER_URL RECORD_FOLDER REPORT CAST_CODE SCREENSHOT
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const [site, serverUrl, record, reportFile, castCode, screenshot] = process.argv.slice(2);

function onPath(names) {
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const file = path.join(folder, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch {}
    }
  }
  throw new Error(`no ${names.join(' or ')} on PATH`);
}

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');
const lines = (name) => {
  const file = path.join(record, name);
  if (!fs.existsSync(file)) return [];
  return fs.readFileSync(file, 'utf8').replace(/\n$/, '').split('\n').filter((l) => l !== '');
};
const tally = fs.readFileSync(path.join(record, 'tally'), 'utf8').trim().split(' ').map(Number);
const optionCount = Number(fs.readFileSync(path.join(record, 'option-count'), 'utf8'));
const total = tally.reduce((a, b) => a + b, 0);
const tenths = (count) => Math.floor((count * 2000 + total) / (2 * total));
const castCodes = lines('ballots').map(sha256);
const auditedCodes = lines('audited').map((line) =>
  sha256(line.split(' ').slice(0, -(optionCount + 1)).join(' ')));
assert.ok(castCodes.includes(castCode), 'the voter\'s code is a ballot of the box');
assert.equal(auditedCodes.length, 1);

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || onPath(['chromium', 'chromium-browser']),
  args: process.getuid() === 0 ? ['--no-sandbox'] : [],
});

async function check(address, origin, shot) {
  const context = await browser.newContext({ viewport: { width: 360, height: 740 } });
  const page = await context.newPage();
  const problems = [];
  const requests = [];
  page.on('console', (message) => {
    if (message.type() === 'error' || /Content.Security.Policy/i.test(message.text()))
      problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('request', (request) => requests.push(request.url()));
  // Run before the page's own scripts, outside its policy: a violation is reported even when
  // the console would not show it.
  await page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (event) => {
      console.error(`Content-Security-Policy violation: ${event.violatedDirective} ` +
        `${event.blockedURI}`);
    });
  });
  await page.goto(address);
  await page.waitForLoadState('load');

  // The chart and the table say the tally, with each option's share of the votes.
  const chart = await page.$$eval('.chart li', (items) => items.map((item) => ({
    name: item.querySelector('.name').textContent,
    numbers: item.querySelector('.numbers').textContent,
    bar: Number(item.querySelector('rect.fill').getAttribute('width')),
  })));
  const table = await page.$$eval('#results-table tbody tr', (rows) =>
    rows.map((row) => [...row.children].map((cell) => cell.textContent)));
  assert.equal(chart.length, tally.length);
  assert.equal(table.length, tally.length);
  tally.forEach((count, i) => {
    const share = `${Math.floor(tenths(count) / 10)}.${tenths(count) % 10}%`;
    assert.deepEqual(chart[i], { name: `Option ${i + 1}`, numbers: `${count} (${share})`,
      bar: tenths(count) });
    assert.deepEqual(table[i], [`Option ${i + 1}`, String(count), share]);
  });
  // The table is for screen readers; the chart, drawn for the eye, is hidden from them.
  assert.equal(await page.getAttribute('.chart', 'aria-hidden'), 'true');
  assert.ok(await page.getByRole('table', { name: /Votes for each option/ }).isVisible()
    .then(() => true));

  assert.equal(await page.textContent('h1'), 'Board of <Trustees> & "Friends" 2027');
  assert.equal(await page.textContent('#report'), fs.readFileSync(reportFile, 'utf8'));
  assert.equal(await page.$('#unverified'), null);

  // The lookup, by keyboard alone: Tab to the field, type, Enter.
  let steps = 0;
  while (await page.evaluate(() => document.activeElement?.id) !== 'lookup-code') {
    await page.keyboard.press('Tab');
    assert.ok(++steps < 40, 'the lookup field is reached with Tab');
  }
  const status = page.getByRole('status');
  const lookUp = async (text) => {
    await page.keyboard.press('Control+A');
    await page.keyboard.type(text);
    await page.keyboard.press('Enter');
    return status.textContent();
  };
  const line = castCodes.indexOf(castCode) + 1;
  assert.equal(await lookUp(castCode),
    `Found: your ballot is counted, line ${line} of ${castCodes.length} in the ballots file.`);
  assert.equal(await lookUp(` ${castCode.toUpperCase()} `),
    `Found: your ballot is counted, line ${line} of ${castCodes.length} in the ballots file.`);
  assert.equal(await lookUp(auditedCodes[0]),
    'Found among the audited ballots: it was not counted; it opened to Option 3.');
  const unknown = sha256('no such ballot');
  assert.match(await lookUp(unknown), /^No ballot with this code is in the record\./);
  assert.match(await lookUp(castCode.slice(0, 40)), /^That is no ballot code: .* this has 40\.$/);
  assert.match(await lookUp(`${castCode.slice(0, 63)}g`),
    /^That is no ballot code: a code holds only the digits/);
  // The button is reached from the field with Tab and works with the space bar.
  await lookUp(castCode);
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Find');
  await page.keyboard.press('Space');
  assert.match(await status.textContent(), /^Found: your ballot is counted/);

  // On a phone's screen: nothing wider than the screen, nothing off the page's column.
  const off = await page.evaluate(() => {
    const screen = document.documentElement.clientWidth;
    const out = [];
    if (document.documentElement.scrollWidth > screen)
      out.push(`the page, ${document.documentElement.scrollWidth} px wide`);
    for (const element of document.querySelectorAll('main *')) {
      if (element.closest('.visually-hidden') || element.getClientRects().length === 0) continue;
      const box = element.getBoundingClientRect();
      if (box.left < -0.5 || box.right > screen + 0.5)
        out.push(`${element.tagName.toLowerCase()}, ${box.left} to ${box.right}`);
    }
    return out;
  });
  assert.deepEqual(off, []);

  // Every file offered is the record's, with its own SHA-256 beside it.
  const files = await page.$$eval('table.files tbody tr', (rows) => rows.map((row) => ({
    href: row.querySelector('a').getAttribute('href'),
    name: row.querySelector('a').textContent,
    hash: row.querySelector('.hash').textContent,
  })));
  const recordFiles = fs.readdirSync(record).filter((n) => !n.startsWith('.')).sort();
  assert.deepEqual(files.map((f) => f.name), recordFiles);
  for (const file of files) {
    assert.equal(file.hash, sha256(fs.readFileSync(path.join(record, file.name))));
    assert.equal(file.href, `record/${encodeURIComponent(file.name)}`);
    assert.equal(sha256(fs.readFileSync(path.join(site, 'record', file.name))), file.hash);
  }

  if (shot) {
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: shot });
  }
  assert.deepEqual(problems, []);
  const elsewhere = requests.filter((url) => !url.startsWith(origin));
  assert.deepEqual(elsewhere, [], 'the page loads nothing from elsewhere');
  await context.close();
}

const fileUrl = pathToFileURL(path.join(site, 'index.html')).href;
await check(fileUrl, pathToFileURL(site).href, null);
console.log('the board from its files: the tally, the lookup, a 360 px screen, no CSP violation');
await check(serverUrl, serverUrl, screenshot);
console.log(`the board from a web server: the same; a screenshot in ${screenshot}`);
await browser.close();
