'use strict';
// Writes tests/engine/engine-cases.json: the alert rules' answers under Node for a table of cases,
// which the program's "--selftest-engine" replays through its own engine.
//   node make-engine-cases.js           rewrite the file
//   node make-engine-cases.js --check   exit 1 when the file is stale
// Times are New York time, as the program's check sets it.
process.env.TZ = 'America/New_York';

const fs = require('node:fs');
const path = require('node:path');
const { loadRules, parseISOms } = require('./rules-harness');

const outPath = path.join(__dirname, 'engine-cases.json');
// The same table with one wrong expectation, for the self-test's own failure run.
const wrongPath = path.join(__dirname, 'engine-cases-wrong.json');
const T = Date.UTC(2026, 11, 14, 15, 0, 0); // Mon 14 Dec 2026, 10:00 AM in New York
const MIN = 60000;
const start = '2026-12-14T15:00:00Z';
const end = '2026-12-14T15:30:00Z';

function ev(extra) {
  return Object.assign({ id: 'evt-1', title: 'Design review', start, end, calendarId: 'work',
    calendarName: 'Work', calendarColor: '#3B82F6', layer: 'online' }, extra);
}

const guests = { attendees: [{ email: 'me@example.com', self: true }, { name: 'Ana Ruiz' }, { name: 'Ben Ode' }] };
const zoom = { meetLink: 'https://us02web.zoom.us/j/81234567890?pwd=abc' };

const cases = [
  { name: 'zoom link, smart scope, due', ev: ev(zoom), now: T - MIN },
  { name: 'zoom link, not yet due', ev: ev(zoom), now: T - 10 * MIN },
  { name: 'google meet in where', ev: ev({ where: 'Room 4 / https://meet.google.com/abc-defg-hij' }), now: T - 2 * MIN },
  { name: 'teams link in notes', ev: ev({ notes: 'Join: https://teams.microsoft.com/l/meetup-join/19%3ameeting_x.' }), now: T },
  { name: 'webex subdomain', ev: ev({ where: 'https://acme.webex.com/meet/ana' }), now: T - 30000 },
  { name: 'whereby', ev: ev({ meetLink: 'https://whereby.com/tessel-team' }), now: T - 60000 },
  { name: 'gotomeeting', ev: ev({ where: 'https://global.gotomeeting.com/join/123456789' }), now: T - 60000 },
  { name: 'meetLink elsewhere is a video call', ev: ev({ meetLink: 'https://calls.example.org/room/7' }), now: T - MIN },
  { name: 'lookalike host is no link', ev: ev({ where: 'https://zoom.us.evil.example/j/1' }), now: T - MIN },
  { name: 'http link is no link', ev: ev({ where: 'http://zoom.us/j/81234567890' }), now: T - MIN },
  { name: 'guests without link, smart', ev: ev(guests), now: T - MIN },
  { name: 'alone without link, smart', ev: ev(), now: T - MIN },
  { name: 'calls scope without link', ev: ev(guests), set: { scope: 'calls' }, now: T - MIN },
  { name: 'calls scope with link', ev: ev(zoom), set: { scope: 'calls' }, now: T - MIN },
  { name: 'all scope', ev: ev(), set: { scope: 'all' }, now: T - MIN },
  { name: 'all-day never alerts', ev: ev({ allDay: true, start: '2026-12-14', end: '2026-12-15' }), now: T },
  { name: 'bare day start never alerts', ev: ev({ start: '2026-12-14', end: '2026-12-14T05:30:00Z' }), now: Date.UTC(2026, 11, 14, 5, 0) },
  { name: 'others layer', ev: ev(Object.assign({ layer: 'others' }, zoom)), now: T - MIN },
  { name: 'dates layer', ev: ev({ layer: 'dates' }), now: T - MIN },
  { name: 'todo layer', ev: ev({ layer: 'todo' }), now: T - MIN },
  { name: 'cancelled', ev: ev(Object.assign({ status: 'cancelled' }, zoom)), now: T - MIN },
  { name: 'calendar switched off', ev: ev(zoom), set: { calendarsOff: ['work'] }, now: T - MIN },
  { name: 'alerts off', ev: ev(zoom), set: { on: false }, now: T - MIN },
  { name: 'declined skipped', ev: ev(Object.assign({ response: 'declined' }, zoom)), now: T - MIN },
  { name: 'declined kept', ev: ev(Object.assign({ response: 'no' }, zoom)), set: { skipDeclined: false }, now: T - MIN },
  { name: 'free time skipped', ev: ev({ transparency: 'transparent' }), now: T - MIN },
  { name: 'focus block skipped', ev: ev({ title: 'Focus: roadmap' }), now: T - MIN },
  { name: 'focus block kept', ev: ev({ title: 'Hold for Ana', attendeeCount: 3 }), set: { skipFocus: false }, now: T - MIN },
  { name: 'dismissed by key', ev: ev(zoom), state: { ['evt-1|' + start]: { dismissed: true, t: T - 5 * MIN } }, now: T - MIN },
  { name: 'dismissed on another computer', ev: ev(zoom), stateShare: true, now: T - MIN },
  { name: 'snoozed', ev: ev(zoom), state: { ['evt-1|' + start]: { snoozeUntil: T + MIN, t: T - 2 * MIN } }, now: T - MIN },
  { name: 'snooze ran out', ev: ev(zoom), state: { ['evt-1|' + start]: { snoozeUntil: T - 2 * MIN, t: T - 3 * MIN } }, now: T - MIN },
  { name: 'lead of 10 minutes', ev: ev(zoom), set: { lead: 10 }, now: T - 9 * MIN },
  { name: 'default lead edge', ev: ev(zoom), now: T - 150000 },
  { name: 'just before the default lead', ev: ev(zoom), now: T - 151000 },
  { name: 'late in the meeting', ev: ev(zoom), now: T + 5 * MIN },
  { name: 'a short meeting that ended', ev: ev(Object.assign({ end: '2026-12-14T15:02:00Z' }, zoom)), now: T + 3 * MIN },
  { name: 'sample alert from hand-over', ev: ev({ id: 'tc-test', title: 'TEST: Sample meeting', alertTest: true }), now: T - 3 * 3600000 },
  { name: 'sample alert after its end', ev: ev({ id: 'tc-test', alertTest: true }), now: T + 31 * MIN },
  { name: 'offset form of the start', ev: ev({ start: '2026-12-14T10:00:00-05:00', end: '2026-12-14T11:15:00.500-05:00' }), now: T - MIN },
  { name: 'summer time', ev: ev({ start: '2026-07-14T13:00:00Z', end: '2026-07-14T17:45:00Z' }), set: { scope: 'all' }, now: Date.UTC(2026, 6, 14, 12, 59) },
  { name: 'across noon', ev: ev({ start: '2026-12-14T16:30:00Z', end: '2026-12-14T17:15:00Z' }), now: T },
  { name: 'across midnight', ev: ev({ start: '2026-12-15T04:00:00Z', end: '2026-12-15T06:00:00Z' }), set: { scope: 'all' }, now: Date.UTC(2026, 11, 15, 3, 58) },
  { name: 'an hour ahead', ev: ev(zoom), now: T - 65 * MIN },
  { name: 'start without a zone', ev: ev({ start: '2026-12-14T10:00:00' }), now: T },
  { name: 'no start', ev: { id: 'x', title: 'Loose' }, now: T },
  { name: 'calendar window event with one other', ev: ev({ start: '2026-12-14T15:00:00.000Z', end: '2026-12-14T15:30:00.000Z', selfResponse: 'accepted', transparent: false, attendeeCount: 1 }), now: T - MIN },
  { name: 'calendar window event declined', ev: ev(Object.assign({ start: '2026-12-14T15:00:00.000Z', selfResponse: 'declined', transparent: false, attendeeCount: 2 }, zoom)), now: T - MIN },
  { name: 'calendar window event free', ev: ev({ start: '2026-12-14T15:00:00.000Z', selfResponse: 'accepted', transparent: true, attendeeCount: 2 }), now: T - MIN },
];

function build() {
  const rules = loadRules();
  return cases.map((c) => {
    const set = c.set || {};
    let state = c.state || {};
    if (c.stateShare) state = { [rules.shareOf(c.ev)]: { dismissed: true, t: c.now - MIN } };
    const judged = rules.judge(c.ev, set);
    const expect = {};
    if (typeof judged.level === 'string') expect.level = judged.level;
    if (judged.join) expect.join = judged.join;
    expect.share = rules.shareOf(c.ev);
    expect.due = rules.due([c.ev], set, c.now, state).map((a) => a.level);
    if (c.ev.allDay !== true) {
      const s = parseISOms(c.ev.start);
      if (s !== null) {
        expect.countdown = rules.countdown(s, c.now);
        const e = parseISOms(c.ev.end);
        if (e !== null) expect.span = rules.span(s, e);
      }
    }
    return { name: c.name, ev: c.ev, set, now: c.now, state, expect };
  });
}

const built = build();
const text = JSON.stringify({ cases: built }, null, 2) + '\n';
const wrong = JSON.parse(JSON.stringify(built));
wrong[0].expect.level = wrong[0].expect.level === 'full' ? 'banner' : 'full';
const wrongText = JSON.stringify({ cases: wrong }, null, 2) + '\n';
const outputs = [[outPath, text], [wrongPath, wrongText]];
if (process.argv.includes('--check')) {
  for (const [file, content] of outputs) {
    const current = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '';
    if (current !== content) {
      console.error(path.basename(file) + ' is stale: run node tests/engine/make-engine-cases.js');
      process.exit(1);
    }
  }
  console.log('the engine case files are current (' + cases.length + ' cases)');
} else {
  for (const [file, content] of outputs) fs.writeFileSync(file, content);
  console.log('wrote the engine case files (' + cases.length + ' cases)');
}

module.exports = { cases };
