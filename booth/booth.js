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
// ballots to ADDRESS/audited; without it a cast ballot is downloaded. `aggregate` is there
// once the box is closed.
async function fetchText(name, optional = false) {
  const response = await fetch(`election/${name}`, { cache: 'no-store' });
  if (!response.ok) {
    if (optional) return null;
    throw new Error(`election/${name}: ${response.status} ${response.statusText}`);
  }
  return (await response.text()).replace(/\n$/, '');
}

// Closing the election writes its aggregate, and from then on the box takes no ballot. Asked
// after a refusal too, when a box that cannot be asked counts as open: the refusal says more.
async function boxClosed() {
  try {
    return (await fetchText('aggregate', true)) !== null;
  } catch {
    return false;
  }
}

function say(text) {
  $('status').textContent = text;
}

// What went wrong and what the voter can do, in the notice, which takes the focus so that a
// keyboard or screen-reader user lands on it; `null` takes it away.
function notify(what, next = '') {
  $('notice').hidden = what === null;
  if (what === null) return;
  $('notice-what').textContent = what;
  $('notice-next').textContent = next;
  $('notice').focus();
}

function show(...sections) {
  for (const id of ['vote', 'audited', 'made', 'cast-done']) $(id).hidden = !sections.includes(id);
}

function downloadLink(anchor, text) {
  if (anchor.href) URL.revokeObjectURL(anchor.href);
  anchor.href = URL.createObjectURL(new Blob([`${text}\n`], { type: 'text/plain' }));
}

// Why a post did not reach the record: the box could not be reached (`unreachable`), it read
// the ballot and refused it (`refused`, an answer 4xx, saying why), or it could not take it
// now (`failed`, 5xx, as from a proxy in front of it).
class BoxError extends Error {
  constructor(kind, message) {
    super(message);
    this.kind = kind;
  }
}

async function post(url, line) {
  let response, answer;
  try {
    response = await fetch(url, { method: 'POST', body: `${line}\n`,
      headers: { 'Content-Type': 'text/plain' } });
    answer = (await response.text()).trim();
  } catch (error) {
    throw new BoxError('unreachable', error.message);
  }
  if (response.ok) return answer;
  throw new BoxError(response.status < 500 ? 'refused' : 'failed',
    answer || `${response.status} ${response.statusText}`);
}

const kClosedNext = 'The election takes no more ballots, so nothing more can be done here. If ' +
  'you cast a ballot earlier, find it in the published record by its ballot code.';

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
    $('vote').addEventListener('submit', async (event) => {
      event.preventDefault();
      const picked = new FormData($('vote')).get('choice');
      if (picked && await this.encrypt(Number(picked))) $('made-title').focus();
    });
    $('cast').addEventListener('click', () => this.cast());
    $('audit').addEventListener('click', () => this.audit());
    show('vote');
    say(`Election of ${optionCount} options. Choose one, then encrypt it.`);
  }

  // Cast and Audit, both on offer or neither; `cast` alone when the ballot can be audited only.
  offer(cast, audit = cast) {
    $('cast').disabled = !cast;
    $('audit').disabled = !audit;
  }

  // Encrypts after the progress indication has been drawn, the choice locked meanwhile.
  // Whether the ballot was made.
  encrypt(choice) {
    $('encrypt').disabled = $('choices').disabled = true;
    $('progress').hidden = false;
    notify(null);
    say('Encrypting your ballot…');
    return new Promise((resolve) => {
      requestAnimationFrame(() => setTimeout(() => {
        let made = null;
        try {
          const started = performance.now();
          const { params, electionId, jointKey, optionCount } = this.election;
          made = this.booth.encrypt(params, electionId, jointKey, choice, optionCount);
          this.timings.push(performance.now() - started);
          this.ballot = { ...made, choice };
          $('code').textContent = this.booth.ballotCode(made.ballot, made.proof);
          show('made');
          this.offer(true);
          say('Your ballot is encrypted. Keep its ballot code, then cast or audit it.');
        } catch (error) {
          say('No ballot was made.');
          notify(`Your ballot could not be made: ${error.message}`,
            'Reload the page and try again. If it fails again, use another device and tell ' +
            'the election\'s staff.');
        } finally {
          $('encrypt').disabled = $('choices').disabled = false;
          $('progress').hidden = true;
          resolve(made !== null);
        }
      }, 0));
    });
  }

  async cast() {
    const { ballot, proof } = this.ballot;
    const line = `${ballot} ${proof}`;
    const code = $('code').textContent;
    this.offer(false);
    notify(null);
    if (this.election.box) say('Casting your ballot…');
    try {
      if (this.election.box) {
        await post(`${this.election.box}/ballots`, line);
        $('cast-what').textContent = 'The ballot box took your ballot. Its ballot code:';
        $('cast-download').hidden = true;
      } else {
        downloadLink($('cast-download'), line);
        $('cast-download').hidden = false;
        $('cast-what').textContent =
          'Your ballot is ready to hand to the ballot box. Its ballot code:';
      }
    } catch (error) {
      await this.notCast(error);
      return;
    }
    $('cast-code').textContent = code;
    this.forget();
    show('cast-done');
    say('Ballot cast.');
    $('cast-title').focus();
  }

  // After a cast the box did not take: why, and what the voter can still do.
  async notCast(error) {
    const closed = error.kind === 'refused' && await boxClosed();
    say('Your ballot was not cast.');
    if (closed) {
      this.closed('Your ballot was not cast: the ballot box is closed.');
    } else if (error.kind === 'unreachable') {
      notify(`Your ballot was not cast: the ballot box could not be reached (${error.message}).`,
        'This device may be offline, or the ballot box down. Your ballot is still here: ' +
        'check the connection, then try again with Cast.');
      this.offer(true);
    } else if (error.kind === 'failed') {
      notify(`Your ballot was not cast: the ballot box could not take it now (${error.message}).`,
        'Your ballot is still here: try again with Cast in a moment.');
      this.offer(true);
    } else {
      notify(`Your ballot was not cast: the ballot box refused it (${error.message}).`,
        'This ballot will not be taken. Audit it to check this device and get a fresh ballot, ' +
        'or reload the page to start again; if a fresh ballot is refused too, tell the ' +
        'election\'s staff.');
      this.offer(false, true);
    }
  }

  // Opens the ballot on offer, checks the opening here too, publishes it, and makes a fresh
  // ballot of the same choice, with fresh randomness, to cast or audit in turn.
  async audit() {
    const { ballot, proof, audit, choice } = this.ballot;
    const { params, electionId, jointKey, optionCount } = this.election;
    const line = `${ballot} ${proof}`;
    this.offer(false);
    notify(null);
    let opened;
    try {
      opened = this.booth.audit(params, electionId, jointKey, line, audit, optionCount);
    } catch (error) {
      say('The audit failed.');
      notify(`This device's ballot does not open to what it says (${error.message}).`,
        'Do not use this device to vote: use another one, and tell the election\'s staff.');
      return;
    }
    try {
      if (this.election.box) await post(`${this.election.box}/audited`, `${line} ${audit}`);
    } catch (error) {
      await this.notAudited(error);
      return;
    }
    $('audit-result').textContent =
      `The audited ballot opens to option ${opened}` +
      (opened === choice ? ', your choice.' : `, not your choice ${choice}: do not use this device.`);
    $('audit-line').value = `${line} ${audit}`;
    downloadLink($('audit-download'), `${line} ${audit}`);
    this.forget();
    if (!await this.encrypt(choice)) return;
    show('audited', 'made');
    $('made-title').textContent = 'Your fresh encrypted ballot';
    $('made-fresh').hidden = false;
    say(`Audited ballot opened to option ${opened}. A fresh ballot is ready below it: cast or ` +
      'audit it.');
    $('audited-title').focus();
  }

  // After an audited ballot the box did not take: nothing was cast either way.
  async notAudited(error) {
    const closed = error.kind === 'refused' && await boxClosed();
    say('The audit was not made.');
    if (closed) {
      this.closed('The audit was not made: the ballot box is closed.');
    } else if (error.kind !== 'refused') {
      notify('The audit was not made: the ballot box could not be reached or could not take ' +
        `the audited ballot (${error.message}). Nothing was cast.`,
        'Your ballot is still here: try again with Audit or Cast in a moment.');
      this.offer(true);
    } else {
      notify(`The audit was not made: the ballot box refused the audited ballot (${error.message}).`,
        'Reload the page to start again; if this happens again, tell the election\'s staff.');
    }
  }

  // The box closed while the page was open: nothing here can work any more, and the ballot on
  // offer, never cast, has no code to keep.
  closed(what) {
    this.forget();
    this.offer(false);
    show();
    $('encrypt').disabled = $('choices').disabled = true;
    say('The ballot box is closed.');
    notify(what, kClosedNext);
  }

  forget() {
    this.ballot = null;
  }
}

async function main() {
  try {
    const [params, optionText, jointKey, electionId, box, aggregate] = await Promise.all([
      fetchText('params'), fetchText('option-count'), fetchText('joint-key'),
      fetchText('election-id', true), fetchText('ballot-box', true),
      fetchText('aggregate', true)]);
    if (aggregate !== null) {
      say('The ballot box is closed.');
      notify('This election is closed: its ballot box is closed, and no vote can be cast here.',
        kClosedNext);
      return;
    }
    const optionCount = Number(optionText);
    if (!/^[1-9][0-9]*$/.test(optionText)) throw new Error('election/option-count: not a count');
    const booth = await loadBooth(createBoothModule, { sha256, sha512 });
    const page = new BoothPage(booth, { params, jointKey, optionCount, electionId, box });
    window.ectallyBooth = page; // for the browser test and its measurements
    page.start();
  } catch (error) {
    say('The booth could not start.');
    notify(`The booth could not load the election: ${error.message}`,
      'Check this device\'s connection and reload the page. If it fails again, tell the ' +
      'election\'s staff.');
  }
}

main();
