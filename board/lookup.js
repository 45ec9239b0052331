// The ballot lookup of the results page: a voter's ballot code is found in the index written
// beside the page (ballot-index.js), so the search works offline and sends nothing anywhere.
'use strict';

(() => {
  const index = globalThis.ectallyBallotIndex;
  const form = document.getElementById('lookup-form');
  const input = document.getElementById('lookup-code');
  const result = document.getElementById('lookup-result');
  const cast = new Map();
  const audited = new Map();
  if (index) {
    index.cast.forEach((code, place) => cast.set(code, place + 1));
    for (const [code, opened] of index.audited) audited.set(code, opened);
  }

  function say(text, found) {
    result.textContent = text;
    result.className = found ? 'found' : 'refused';
  }

  form.addEventListener('submit', (event) => {
    event.preventDefault();
    // Codes are shown in lower case; one copied with spaces around it, or typed in capitals,
    // is still the same code.
    const code = input.value.trim().toLowerCase();
    if (!index) {
      say('The ballot index could not be loaded: this page is incomplete.', false);
    } else if (code === '') {
      say('Type or paste your ballot code first.', false);
    } else if (!/^[0-9a-f]{64}$/.test(code)) {
      const length = [...code].length;
      say(/^[0-9a-f]*$/.test(code)
        ? `That is no ballot code: a code has 64 hexadecimal digits, this has ${length}.`
        : 'That is no ballot code: a code holds only the digits 0 to 9 and the letters a to f.',
      false);
    } else if (cast.has(code)) {
      say(`Found: your ballot is counted, line ${cast.get(code)} of ${index.cast.length} in ` +
        'the ballots file.', true);
    } else if (audited.has(code)) {
      say(`Found among the audited ballots: it was not counted; it opened to ${audited.get(code)}.`,
        true);
    } else {
      say('No ballot with this code is in the record. Check the code; if it is right, your ' +
        'ballot was not counted: tell the election\'s staff.', false);
    }
  });
})();
