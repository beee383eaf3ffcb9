'use strict';
// Loads the alert rules script the way the program does: a classic script in a fresh global scope
// whose only host addition is URL (Node's own here). Answers are copied out of the script's realm
// as plain JSON values, so they compare with deepStrictEqual.
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const scriptPath = path.join(__dirname, '..', '..', 'resources', 'meetingalerts-engine.js');
const scriptText = fs.readFileSync(scriptPath, 'utf8');

function plain(v) {
  return v === undefined ? undefined : JSON.parse(JSON.stringify(v));
}

// prefix: text evaluated before the rules in the same script (the parity decoy uses it).
function loadRules(prefix = '') {
  const context = vm.createContext({ URL });
  vm.runInContext(prefix + scriptText, context, { filename: 'meetingalerts-engine.js' });
  const rules = context.TCAlerts;
  return {
    raw: rules,
    due: (events, set, now, state) => plain(rules.due(events, set, now, state)),
    nextChange: (events, set, now, state) => rules.nextChange(events, set, now, state),
    who: (ev) => rules.who(ev),
    shareOf: (ev) => rules.shareOf(ev),
    judge: (ev, set) => plain(rules.judge(ev, set)),
    countdown: (a, b) => rules.countdown(a, b),
    span: (a, b) => rules.span(a, b),
    clock: (a) => rules.clock(a),
  };
}

// The feed's strict date reader, as the program's parity check reads "start" and "end".
function parseISOms(v) {
  if (typeof v !== 'string') return null;
  let m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(v);
  if (m) return new Date(+m[1], +m[2] - 1, +m[3]).getTime();
  m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(?:(Z)|([+-])(\d{2}):?(\d{2}))$/.exec(v);
  if (!m) return null;
  const ms = m[7] ? +((m[7] + '00').slice(0, 3)) : 0;
  const off = m[8] ? 0 : (+m[10] * 60 + +m[11]) * (m[9] === '-' ? -1 : 1);
  return Date.UTC(+m[1], +m[2] - 1, +m[3], +m[4], +m[5], +m[6], ms) - off * 60000;
}

module.exports = { loadRules, parseISOms, scriptPath };
