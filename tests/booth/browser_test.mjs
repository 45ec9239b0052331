// The booth in headless Chromium, served by the ballot box: a voter votes by keyboard alone and
// casts; a second voter audits, checks that the audited ballot opens to the choice, and casts
// the fresh ballot. Then the timing of enc with its proof in the page, and a screenshot. Then,
// on a second box's election of its own, each state of the booth on a phone's screen, the
// election closed by the test midway, with a screenshot of each.
// Usage: node browser_test.mjs URL SCREENSHOT.png MEASUREMENTS.json STATES_URL STATES_FOLDER
//        SCREENSHOT_FOLDER
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const [url, screenshot, measurements, statesUrl, statesFolder, screenshots] =
  process.argv.slice(2);
const here = path.dirname(fileURLToPath(import.meta.url));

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

// Chromium's sandbox cannot start as root; anyone else keeps it.
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || onPath(['chromium', 'chromium-browser']),
  args: process.getuid() === 0 ? ['--no-sandbox'] : [],
});
const requests = [];
async function load(address, viewport) {
  const page = await (await browser.newContext({ viewport })).newPage();
  page.on('request', (request) => requests.push(request.url()));
  page.on('pageerror', (error) => { throw error; });
  await page.goto(address);
  return page;
}
async function open() {
  const page = await load(url, { width: 900, height: 1000 });
  await page.getByRole('radio', { name: 'Option 1' }).waitFor();
  return page;
}
const status = (page) => page.getByRole('status').textContent();

// Whether Chromium's own accessibility tree holds a node of that role and name.
async function accessible(page, role, name) {
  const session = await page.context().newCDPSession(page);
  const { nodes } = await session.send('Accessibility.getFullAXTree');
  await session.detach();
  return nodes.some((node) => !node.ignored && node.role?.value === role &&
    node.name?.value === name);
}

// What lies off the card (outside it, or overflowing its own box) and whether the card lies off
// the screen or the page scrolls sideways: a ballot code that does not wrap shows as either.
function offTheCard(page) {
  return page.evaluate(() => {
    const card = document.querySelector('main').getBoundingClientRect();
    const screen = document.documentElement.clientWidth;
    const off = [];
    if (card.left < 0 || card.right > screen) off.push(`the card, ${card.left} to ${card.right}`);
    if (document.documentElement.scrollWidth > screen)
      off.push(`the page, ${document.documentElement.scrollWidth} px wide`);
    for (const element of document.querySelectorAll('main *')) {
      if (element.getClientRects().length === 0) continue;
      const box = element.getBoundingClientRect();
      const name = element.id ? `#${element.id}` : element.tagName.toLowerCase();
      if (box.left < card.left - 0.5 || box.right > card.right + 0.5)
        off.push(`${name}, ${box.left} to ${box.right}`);
      else if (element.clientWidth > 0 && element.scrollWidth > element.clientWidth + 1)
        off.push(`${name}'s content, ${element.scrollWidth} px in ${element.clientWidth}`);
    }
    return off;
  });
}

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

  // Each state of the booth on a phone's screen, 360 px wide, in turn. A row: the state, the
  // page it is on (opened when first named), how it is reached from the row before, what must
  // hold there besides every element lying on the card, and what it undoes when left.
  const phone = { width: 360, height: 740 };
  const pages = {};
  const on = async (name) => {
    pages[name] ??= await load(statesUrl, phone);
    return pages[name];
  };
  const ballotLines = () => fs.readFileSync(path.join(statesFolder, 'ballots'), 'utf8')
    .split('\n').filter(Boolean).length;
  const focusIn = (page, id) => page.evaluate((id) =>
    document.activeElement?.closest(`#${id}`) !== null, id);
  const notice = (page) => page.locator('#notice').textContent();
  // Whether a button of that name is there to press: shown and enabled.
  const offered = async (page, name) => {
    const button = page.getByRole('button', { name, exact: true });
    return (await button.count()) === 1 && await button.isEnabled();
  };
  const boxUrl = `${new URL(statesUrl).origin}/box/ballots`;
  // Until the page has had its answer from the box.
  const settled = (page) =>
    page.getByRole('status').filter({ hasNotText: /is encrypted|^Casting/ }).waitFor();
  const ready = async (page, option) => {
    await page.getByRole('radio', { name: `Option ${option}` }).check();
    await page.getByRole('button', { name: 'Encrypt my choice' }).click();
    await page.getByRole('heading', { name: 'Your encrypted ballot' }).waitFor();
  };
  let codeAudited;
  const states = [
    ['initial', 'a', async (page) => {
      await page.getByRole('radio', { name: 'Option 1' }).waitFor();
    }, async (page) => {
      assert.equal(await page.locator('#progress').isVisible(), false, 'the progress bar shows');
      assert.equal(await accessible(page, 'progressbar', 'Encrypting your ballot'), false,
        'the progress bar is in the accessibility tree');
      assert.ok(await page.getByRole('button', { name: 'Encrypt my choice' }).isEnabled());
    }],
    // The frame the page waits for before it encrypts is held, so that the state is seen.
    ['encrypting', 'a', async (page) => {
      await page.evaluate(() => {
        window.heldFrames = { draw: window.requestAnimationFrame, callbacks: [] };
        window.requestAnimationFrame = (callback) => window.heldFrames.callbacks.push(callback);
      });
      await page.getByRole('radio', { name: 'Option 2' }).check();
      await page.getByRole('button', { name: 'Encrypt my choice' }).click();
    }, async (page) => {
      assert.ok(await page.locator('#progress').isVisible(), 'no progress bar');
      assert.ok(await accessible(page, 'progressbar', 'Encrypting your ballot'),
        'the progress bar is not in the accessibility tree');
      assert.match(await page.getByRole('status').textContent(), /^Encrypting your ballot/);
      assert.ok(await page.getByRole('button', { name: 'Encrypt my choice' }).isDisabled());
      for (const option of [1, 2, 3]) {
        assert.ok(await page.getByRole('radio', { name: `Option ${option}` }).isDisabled(),
          `option ${option} can be changed while the ballot of option 2 is made`);
      }
    }, async (page) => {
      await page.evaluate(() => {
        const { draw, callbacks } = window.heldFrames;
        window.requestAnimationFrame = draw;
        callbacks.forEach((callback) => draw(callback));
      });
      await page.getByRole('heading', { name: 'Your encrypted ballot' }).waitFor();
    }],
    ['server down at cast', 'a', async (page) => {
      await page.route(boxUrl, (route) => route.abort('connectionrefused'));
      await page.getByRole('button', { name: 'Cast' }).click();
      await settled(page);
    }, async (page) => {
      assert.ok(await page.locator('#notice').isVisible(), 'no message');
      assert.match(await notice(page), /was not cast/);
      assert.match(await notice(page), /try again/);
      assert.ok(await focusIn(page, 'notice'), 'the focus is not on the message');
      assert.ok(await offered(page, 'Cast'), 'Cast is not offered again');
      assert.equal(ballotLines(), 0);
    }, async (page) => {
      await page.unroute(boxUrl);
    }],
    ['cast accepted', 'a', async (page) => {
      await page.getByRole('button', { name: 'Cast' }).click();
      await page.getByRole('heading', { name: 'Ballot cast' }).waitFor();
    }, async (page) => {
      assert.match(await page.locator('#cast-result').textContent(), /[0-9a-f]{64}/);
      assert.equal(await page.locator('#notice').isVisible(), false);
      assert.ok(await focusIn(page, 'cast-title'));
      assert.equal(ballotLines(), 1);
    }],
    ['audit then fresh ballot', 'b', async (page) => {
      await ready(page, 3);
      codeAudited = await page.getByLabel('Ballot code').textContent();
      await page.getByRole('button', { name: 'Audit' }).click();
      await page.waitForFunction(() =>
        document.getElementById('status').textContent.startsWith('Audited ballot opened'));
    }, async (page) => {
      assert.notEqual(await page.getByLabel('Ballot code').textContent(), codeAudited);
      const audited = await page.locator('#audited').boundingBox();
      const fresh = await page.getByLabel('Ballot code').boundingBox();
      assert.ok(fresh.y >= audited.y + audited.height,
        `the fresh ballot's code (at ${fresh.y} px) is above the end of the audited ballot ` +
        `(${audited.y + audited.height} px)`);
      assert.ok(await page.getByRole('heading', { name: 'Your fresh encrypted ballot' }).isVisible());
      assert.ok(await offered(page, 'Cast'));
    }],
    // A page opened on the open election, whose box closes before the voter casts.
    ['closed at cast', 'c', async (page) => {
      await ready(page, 1);
      execFileSync('python3', [path.join(here, 'election.py'), 'close', statesFolder]);
      await page.getByRole('button', { name: 'Cast' }).click();
      await settled(page);
    }, async (page) => {
      assert.ok(await page.locator('#notice').isVisible(), 'no message');
      assert.match(await notice(page), /not cast: the ballot box is closed/);
      assert.ok(await focusIn(page, 'notice'), 'the focus is not on the message');
      assert.equal(await offered(page, 'Cast'), false, 'Cast is offered');
      assert.equal(await offered(page, 'Audit'), false, 'Audit is offered');
      assert.equal(ballotLines(), 1);
    }],
    ['closed at load', 'd', async (page) => {
      await page.getByRole('status').filter({ hasNotText: 'Loading' }).waitFor();
    }, async (page) => {
      assert.ok(await page.locator('#notice').isVisible(), 'no message');
      assert.match(await notice(page), /This election is closed/);
      assert.equal(await page.getByRole('radio').count(), 0, 'options are offered');
      assert.equal(await page.getByRole('button').count(), 0, 'buttons are offered');
    }],
  ];
  fs.mkdirSync(screenshots, { recursive: true });
  const failures = [];
  for (const [name, pageName, reach, check, leave] of states) {
    const page = await on(pageName);
    try {
      await reach(page);
      await page.screenshot({ path: path.join(screenshots, `${name.replaceAll(' ', '-')}.png`),
        fullPage: true });
      await check(page);
      assert.deepEqual(await offTheCard(page), [], 'off the card or the screen');
    } catch (error) {
      failures.push(`${name}: ${error.message}`);
    }
    if (leave) await leave(page);
  }
  if (failures.length > 0) assert.fail(`the booth's states on a phone:\n${failures.join('\n')}`);
  console.log(`browser test: ${states.length} states of the booth at 360 px: passed`);

  // Nothing came from anywhere but the ballot boxes' own addresses.
  const origins = [url, statesUrl].map((address) => new URL(address).origin);
  assert.deepEqual(requests.filter((r) =>
    !origins.some((origin) => r.startsWith(origin)) && !r.startsWith('blob:')), []);
  console.log('browser test: 2 voters, 1 audit: passed');
} finally {
  await browser.close();
}
