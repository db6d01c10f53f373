// Key scripts typed into the page and given to the headless runner; each case's screens must
// match pixel for pixel. A case has stages: after each stage's keys the screens are compared,
// and between stages the suite starts again: the page is reloaded (or, with between: 'key', the
// suite has ended and a key starts it again) and the headless runner is started again in the
// same folder, so what the suite keeps in the browser's storage is checked too. Keys use the
// runner's script syntax ({ENTER} {ESC} {UP} {DOWN} {LEFT} {RIGHT} {HOME} {END} {PGUP} {PGDN}
// {LBRACE} {RBRACE}, printable characters as themselves). A stage is its keys, or
// { keys, status, fails }: `status`, how the page's status line begins after the stage (the
// suite has ended; without it the line must be empty); `fails`, the stage ends with a failing
// program (the runner's exit status 1). `noStorage`: the page has no IndexedDB
// ('missing') or may not open it ('refused'). `open`: the case starts on that page of the page
// catalogue (app/page_catalogue.cpp), by its name: the page is loaded with ?open=NAME and the
// runner given --open NAME, so the way there is the catalogue's (cases of one stage only: a
// reload opens the page again).
const down = (n) => '{DOWN}'.repeat(n);

// Inputs and the converter's analogue input held still, so pages that show the port's lines show
// the same bits in both runs.
const stillBench = 'in0=low,in2=low,in3=high,adc=dc:200';

export const cases = [
  { name: 'menu', stages: [''] },
  // Every key of the selection list.
  { name: 'menu-keys', stages: ['{END}{UP}{PGUP}{PGDN}{LEFT}{RIGHT}{HOME}{DOWN}{DOWN}{DOWN}'] },
  { name: 'power-submenu', open: 'power-supplies', stages: [''] },
  { name: 'power-miscellany', open: 'power-supply-miscellany', stages: [''] },
  { name: 'power-negative-dual', open: 'negative-and-dual-rail-supplies', stages: [''] },
  // The calculator's symbol keys.
  { name: 'diode-zener', open: 'zener-diode', stages: ['+{DOWN}*+{DOWN}/-'] },
  // Digits set output bits; P changes the port.
  { name: 'interface-port-display', open: 'parallel-port-data-display-set', sim: stillBench, stages: ['135P'] },
  // Ending the suite: the last screen stays, the page says what happened.
  {
    name: 'menu-quit',
    between: 'key',
    stages: [{ keys: '{END}{ENTER}', status: 'The suite has ended. Press a key to start it again.' }, '{DOWN}'],
  },
  // A topic of the family's other programs: the notice page, and any key back to its entry (kept
  // after a reload).
  { name: 'outside-program', stages: [`${down(7)}{RIGHT}{ENTER}`] },
  { name: 'outside-program-back', stages: [`${down(7)}{RIGHT}{ENTER}x`, ''] },
  // The menu's last entry and the port chosen in the interfacing module outlive a reload.
  {
    name: 'handoff-after-reload',
    sim: stillBench,
    stages: [`${down(10)}{ENTER}PPM`, '', '{ENTER}'],
  },
  // Without browser storage the suite runs on, the hand-off file kept in memory.
  { name: 'no-browser-storage', noStorage: 'missing', stages: [`${down(9)}{ENTER}M`] },
  { name: 'refused-browser-storage', noStorage: 'refused', stages: [`${down(9)}{ENTER}M`] },
];
