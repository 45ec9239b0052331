// The voter's booth: reads the election served beside the page, encrypts the voter's choice
// with its ballot proof in the WebAssembly module, shows the ballot code, then casts the ballot
// or audits it (opens it, never to be counted) and makes a fresh one. Nothing is loaded from
// anywhere but this page's own folder.
import createBoothModule from './ectally_booth.mjs';
import { sha256, sha512 } from './hashes/sha2.js';
import { loadBooth } from './booth_module.js';

const $ = (id) => document.getElementById(id);

// The election's public files, in the folder `election/` beside the page: a version-2 record's
// `election-id` makes version-2 ballot proofs, its absence version 1's. `ballot-box`, when
// there, holds the ballot box's address: ballots are posted to ADDRESS/ballots and audited
// ballots to ADDRESS/audited; without it a cast ballot is downloaded.
async function fetchText(name, optional = false) {
  const response = await fetch(`election/${name}`, { cache: 'no-store' });
  if (!response.ok) {
    if (optional) return null;
    throw new Error(`election/${name}: ${response.status} ${response.statusText}`);
  }
  return (await response.text()).replace(/\n$/, '');
}

function say(text) {
  $('status').textContent = text;
}

function show(section) {
  for (const id of ['vote', 'made', 'audited', 'cast-done']) $(id).hidden = id !== section;
}

function downloadLink(anchor, text) {
  if (anchor.href) URL.revokeObjectURL(anchor.href);
  anchor.href = URL.createObjectURL(new Blob([`${text}\n`], { type: 'text/plain' }));
}

async function post(url, line) {
  const response = await fetch(url, { method: 'POST', body: `${line}\n`,
    headers: { 'Content-Type': 'text/plain' } });
  const answer = (await response.text()).trim();
  if (!response.ok) throw new Error(answer || `${response.status} ${response.statusText}`);
  return answer;
}

class BoothPage {
  constructor(booth, election) {
    this.booth = booth;
    this.election = election;
    this.ballot = null; // the ballot on offer: { ballot, proof, audit, choice }
    this.timings = [];  // milliseconds of each encryption with its proof, for the measurements
  }

  start() {
    const { optionCount } = this.election;
    const options = $('options');
    for (let k = 1; k <= optionCount; ++k) {
      const label = document.createElement('label');
      const input = document.createElement('input');
      input.type = 'radio';
      input.name = 'choice';
      input.value = String(k);
      input.required = true;
      label.append(input, ` Option ${k}`);
      options.append(label);
    }
    $('vote').addEventListener('submit', (event) => {
      event.preventDefault();
      const picked = new FormData($('vote')).get('choice');
      if (picked) this.encrypt(Number(picked));
    });
    $('cast').addEventListener('click', () => this.cast());
    $('audit').addEventListener('click', () => this.audit());
    show('vote');
    say(`Election of ${optionCount} options. Choose one, then encrypt it.`);
  }

  // Encrypts after the progress indication has been drawn.
  encrypt(choice) {
    $('encrypt').disabled = true;
    $('progress').hidden = false;
    say('Encrypting your ballot…');
    return new Promise((resolve) => {
      requestAnimationFrame(() => setTimeout(() => {
        try {
          const started = performance.now();
          const { params, electionId, jointKey, optionCount } = this.election;
          const made = this.booth.encrypt(params, electionId, jointKey, choice, optionCount);
          this.timings.push(performance.now() - started);
          this.ballot = { ...made, choice };
          $('code').textContent = this.booth.ballotCode(made.ballot, made.proof);
          show('made');
          say('Your ballot is encrypted. Keep its ballot code, then cast or audit it.');
          $('made-title').focus();
        } catch (error) {
          say(`The ballot could not be made: ${error.message}`);
        } finally {
          $('encrypt').disabled = false;
          $('progress').hidden = true;
          resolve();
        }
      }, 0));
    });
  }

  async cast() {
    const { ballot, proof } = this.ballot;
    const line = `${ballot} ${proof}`;
    const code = $('code').textContent;
    $('cast').disabled = $('audit').disabled = true;
    try {
      if (this.election.box) {
        await post(`${this.election.box}/ballots`, line);
        $('cast-result').textContent = `The ballot box took your ballot. Ballot code: ${code}`;
        $('cast-download').hidden = true;
      } else {
        downloadLink($('cast-download'), line);
        $('cast-download').hidden = false;
        $('cast-result').textContent =
          `Your ballot is ready to hand to the ballot box. Ballot code: ${code}`;
      }
      this.forget();
      show('cast-done');
      say('Ballot cast.');
      $('cast-title').focus();
    } catch (error) {
      say(`The ballot box refused the ballot: ${error.message}`);
    } finally {
      $('cast').disabled = $('audit').disabled = false;
    }
  }

  // Opens the ballot on offer, checks the opening here too, publishes it, and makes a fresh
  // ballot of the same choice, with fresh randomness, to cast or audit in turn.
  async audit() {
    const { ballot, proof, audit, choice } = this.ballot;
    const { params, electionId, jointKey, optionCount } = this.election;
    const line = `${ballot} ${proof}`;
    $('cast').disabled = $('audit').disabled = true;
    try {
      const opened = this.booth.audit(params, electionId, jointKey, line, audit, optionCount);
      if (this.election.box) await post(`${this.election.box}/audited`, `${line} ${audit}`);
      $('audit-result').textContent =
        `The audited ballot opens to option ${opened}` +
        (opened === choice ? ', your choice.' : `, not your choice ${choice}: do not use this device.`);
      $('audit-line').value = `${line} ${audit}`;
      downloadLink($('audit-download'), `${line} ${audit}`);
      this.forget();
      $('audited').hidden = false;
      await this.encrypt(choice);
      $('audited').hidden = false;
      say(`Audited ballot opened to option ${opened}. A fresh ballot is ready: cast or audit it.`);
    } catch (error) {
      say(`The audit failed: ${error.message}`);
    } finally {
      $('cast').disabled = $('audit').disabled = false;
    }
  }

  forget() {
    this.ballot = null;
  }
}

async function main() {
  try {
    const [params, optionText, jointKey, electionId, box] = await Promise.all([
      fetchText('params'), fetchText('option-count'), fetchText('joint-key'),
      fetchText('election-id', true), fetchText('ballot-box', true)]);
    const optionCount = Number(optionText);
    if (!/^[1-9][0-9]*$/.test(optionText)) throw new Error('election/option-count: not a count');
    const booth = await loadBooth(createBoothModule, { sha256, sha512 });
    const page = new BoothPage(booth, { params, jointKey, optionCount, electionId, box });
    window.ectallyBooth = page; // for the browser test and its measurements
    page.start();
  } catch (error) {
    say(`The booth could not start: ${error.message}`);
  }
}

main();
