'use strict';
// The alert rules script's own tests, under Node (node --test). New York time, as the program's
// parity check uses.
process.env.TZ = 'America/New_York';

const test = require('node:test');
const assert = require('node:assert/strict');
const { loadRules } = require('./rules-harness');

const rules = loadRules();
const T = Date.UTC(2026, 11, 14, 15, 0, 0); // Mon 14 Dec 2026, 10:00 AM in New York
const MIN = 60000;
const START = '2026-12-14T15:00:00Z';
const END = '2026-12-14T15:30:00Z';
const ZOOM = 'https://us02web.zoom.us/j/81234567890?pwd=abc';

function ev(extra) {
  return Object.assign({ id: 'e1', title: 'Design review', start: START, end: END, calendarId: 'work', layer: 'online' }, extra);
}
const levels = (events, set, now, state) => rules.due(events, set || {}, now, state || {}).map((a) => a.level);

test('the script defines the nine members the host calls', () => {
  for (const name of ['due', 'nextChange', 'reach', 'who', 'shareOf', 'judge', 'countdown', 'span', 'clock']) {
    assert.equal(typeof rules.raw[name], 'function', name);
  }
});

test('never alerts: all-day, silent layers, cancelled, no start, calendars off, alerts off', () => {
  const silent = [
    ['all-day', ev({ allDay: true, meetLink: ZOOM }), {}],
    ['bare day start', ev({ start: '2026-12-14' }), {}],
    ['others', ev({ layer: 'others', meetLink: ZOOM }), {}],
    ['dates', ev({ layer: 'dates' }), {}],
    ['todo', ev({ layer: 'todo' }), {}],
    ['cancelled', ev({ status: 'cancelled', meetLink: ZOOM }), {}],
    ['no start', ev({ start: undefined }), {}],
    ['start without zone', ev({ start: '2026-12-14T10:00:00' }), {}],
    ['impossible date', ev({ start: '2026-02-30T10:00:00Z' }), {}],
    ['calendar off', ev({ meetLink: ZOOM }), { calendarsOff: ['work'] }],
    ['on false', ev({ meetLink: ZOOM }), { on: false }],
  ];
  for (const [name, event, set] of silent) {
    assert.equal(rules.judge(event, set).level, 'none', name);
    assert.deepEqual(levels([event], set, T - MIN), [], name);
  }
});

test('the alert window: lead before the start, a few minutes after, never after the end', () => {
  const e = ev({ meetLink: ZOOM });
  assert.deepEqual(levels([e], {}, T - 151000), [], 'before the default 2.5 minutes');
  assert.deepEqual(levels([e], {}, T - 150000), ['full'], 'at the default lead');
  assert.deepEqual(levels([e], {}, T + 4 * MIN + 59000), ['full'], 'shortly after the start');
  assert.deepEqual(levels([e], {}, T + 5 * MIN), [], 'five minutes after the start');
  assert.deepEqual(levels([e], { lead: 10 }, T - 10 * MIN), ['full'], 'lead 10');
  assert.deepEqual(levels([e], { lead: 'x' }, T - 3 * MIN), [], 'a lead that is no number takes the default');
  const short = ev({ meetLink: ZOOM, end: '2026-12-14T15:01:00Z' });
  assert.deepEqual(levels([short], {}, T + 61000), [], 'ended');
});

test('scope decides the level; missing keys take their defaults', () => {
  const guests = ev({ attendees: [{ self: true, email: 'me@x' }, { name: 'Ana' }] });
  const alone = ev({ attendees: [{ self: true, email: 'me@x' }] });
  const call = ev({ meetLink: ZOOM });
  const table = [
    [{}, guests, 'full'], [{}, alone, 'banner'], [{}, call, 'full'],
    [{ scope: 'smart' }, ev({ attendeeCount: 2 }), 'full'], [{ scope: 'smart' }, ev({ attendeeCount: 1 }), 'banner'],
    [{ scope: 'calls' }, guests, 'banner'], [{ scope: 'calls' }, call, 'full'],
    [{ scope: 'all' }, alone, 'full'],
  ];
  for (const [set, event, level] of table) assert.equal(rules.judge(event, set).level, level, JSON.stringify([set, event.attendees]));
});

test('declined, free and focus blocks are skipped unless the settings say otherwise', () => {
  const cases = [
    ['skipDeclined', ev({ response: 'declined' })],
    ['skipDeclined', ev({ response: 'NO' })],
    ['skipDeclined', ev({ attendees: [{ self: true, responseStatus: 'declined' }, { name: 'Ana' }] })],
    ['skipFree', ev({ transparency: 'transparent' })],
    ['skipFocus', ev({ eventType: 'focusTime' })],
    ['skipFocus', ev({ title: 'Hold: launch prep' })],
  ];
  for (const [key, event] of cases) {
    assert.equal(rules.judge(event, {}).level, 'none', key + ' default');
    assert.notEqual(rules.judge(event, { [key]: false }).level, 'none', key + ' off');
  }
  assert.equal(rules.judge(ev({ title: 'Holdings review' }), {}).level, 'banner', 'a word that only starts like hold');
});

test("the calendar window's events: their own answer, free time and count of the others", () => {
  // The program's event adapter writes "selfResponse", "transparent" and "attendeeCount" without the user.
  const local = (extra) => ev(Object.assign({ start: '2026-12-14T15:00:00.000Z', end: '2026-12-14T15:30:00.000Z',
    selfResponse: 'accepted', transparent: false, attendeeCount: 0 }, extra));
  const table = [
    ['one other person', local({ attendeeCount: 1 }), 'full'],
    ['nobody else', local({ attendeeCount: 0 }), 'banner'],
    ['declined', local({ attendeeCount: 2, selfResponse: 'declined', meetLink: ZOOM }), 'none'],
    ['tentative', local({ attendeeCount: 2, selfResponse: 'tentative' }), 'full'],
    ['free', local({ transparent: true }), 'none'],
    ['busy', local({ transparent: false, attendeeCount: 1 }), 'full'],
  ];
  for (const [name, event, level] of table) assert.equal(rules.judge(event, {}).level, level, name);
  assert.equal(rules.judge(local({ selfResponse: 'declined', attendeeCount: 1 }), { skipDeclined: false }).level, 'full');
  assert.equal(rules.judge(local({ transparent: true }), { skipFree: false }).level, 'banner');
  // The feed's count takes the user in, so one there is nobody else.
  assert.equal(rules.judge(ev({ attendeeCount: 1 }), {}).level, 'banner');
  assert.equal(rules.who(local({ attendeeCount: 2 })), '3 people');
  assert.equal(rules.shareOf(local({})), rules.shareOf(ev({})));
});

test('per-alert state: dismissed under the key or the share key, snoozed until later', () => {
  const e = ev({ meetLink: ZOOM });
  const key = 'e1|' + START;
  const share = rules.shareOf(e);
  assert.deepEqual(levels([e], {}, T, { [key]: { dismissed: true, t: T } }), []);
  assert.deepEqual(levels([e], {}, T, { [share]: { dismissed: true, t: T } }), []);
  assert.deepEqual(levels([e], {}, T, { [key]: { snoozeUntil: T + 1, t: T } }), []);
  assert.deepEqual(levels([e], {}, T, { [key]: { snoozeUntil: T, t: T } }), ['full']);
  assert.deepEqual(levels([e], {}, T, { other: { dismissed: true } }), ['full']);
});

test('due entries: key, share, level, why, join, times and the event; earliest first', () => {
  const later = ev({ id: 'e2', start: '2026-12-14T15:01:00Z', meetLink: ZOOM });
  const first = ev({ id: 'e1' });
  const due = rules.due([later, first], {}, T, {});
  assert.deepEqual(due.map((a) => a.key), ['e1|' + START, 'e2|2026-12-14T15:01:00Z']);
  assert.equal(due[0].level, 'banner');
  assert.equal(due[0].startMs, T);
  assert.equal(due[0].endMs, T + 30 * MIN);
  assert.equal(typeof due[0].why, 'string');
  assert.equal(due[0].join, undefined);
  assert.deepEqual(due[1].join, { url: ZOOM, name: 'Zoom' });
  assert.equal(due[1].ev.id, 'e2');
  assert.equal(due[1].share, rules.shareOf(later));
});

test('join links: known services by host, first link wins, meetLink elsewhere is a video call', () => {
  const table = [
    [{ meetLink: 'https://zoom.us/j/1' }, 'https://zoom.us/j/1', 'Zoom'],
    [{ where: 'Call https://acme.zoom.us/j/1, room 2' }, 'https://acme.zoom.us/j/1', 'Zoom'],
    [{ where: 'https://meet.google.com/abc-defg-hij' }, 'https://meet.google.com/abc-defg-hij', 'Google Meet'],
    [{ notes: 'See (https://teams.microsoft.com/l/meetup-join/x).' }, 'https://teams.microsoft.com/l/meetup-join/x', 'Microsoft Teams'],
    [{ notes: 'https://cisco.webex.com/meet/a' }, 'https://cisco.webex.com/meet/a', 'Webex'],
    [{ where: 'https://whereby.com/team' }, 'https://whereby.com/team', 'Whereby'],
    [{ where: 'https://global.gotomeeting.com/join/1' }, 'https://global.gotomeeting.com/join/1', 'GoToMeeting'],
    [{ meetLink: 'https://calls.example.org/r/1' }, 'https://calls.example.org/r/1', 'Video call'],
    [{ meetLink: 'https://calls.example.org/r/1', where: 'https://zoom.us/j/2' }, 'https://calls.example.org/r/1', 'Video call'],
    [{ where: 'https://zoom.us/j/2', notes: 'https://meet.google.com/x' }, 'https://zoom.us/j/2', 'Zoom'],
    [{ where: 'https://example.com/a https://zoom.us/j/3' }, 'https://zoom.us/j/3', 'Zoom'],
  ];
  for (const [extra, url, name] of table) assert.deepEqual(rules.judge(ev(extra), {}).join, { url, name }, JSON.stringify(extra));
  for (const extra of [
    { where: 'https://zoom.us.evil.example/j/1' }, { where: 'https://notzoom.us/j/1' }, { where: 'http://zoom.us/j/1' },
    { notes: 'https://calls.example.org/r/1' }, { meetLink: 'not a link' }, { where: 'https:// zoom.us/j/1' },
  ]) {
    assert.equal(rules.judge(ev(extra), {}).join, undefined, JSON.stringify(extra));
  }
  assert.deepEqual(rules.judge(ev({ allDay: true, meetLink: ZOOM }), {}).join, { url: ZOOM, name: 'Zoom' }, 'whatever the level');
});

test('a broken URL constructor loses the links (the parity decoy)', () => {
  const decoy = loadRules("var URL = function(){ throw new TypeError('decoy') };\n");
  assert.equal(decoy.judge(ev({ meetLink: ZOOM }), {}).join, undefined);
  assert.equal(decoy.judge(ev({ meetLink: ZOOM }), {}).level, 'banner');
});

test('share keys: one meeting, one key, in every event form', () => {
  const a = rules.shareOf(ev({ id: 'feed-1', title: 'Design  Review ' }));
  assert.equal(rules.shareOf(ev({ id: 'local-9', title: 'design review', start: '2026-12-14T10:00:00.000-05:00' })), a);
  assert.notEqual(rules.shareOf(ev({ title: 'Design review 2' })), a);
  assert.notEqual(rules.shareOf(ev({ start: '2026-12-14T15:30:00Z' })), a);
  assert.equal(rules.shareOf(ev({ start: 'soon' })), '');
  assert.match(a, /^tc1:1797260400000:[0-9a-f]{8}$/);
});

test('the sample alert is due, full, from hand-over until its end', () => {
  const sample = ev({ id: 'tc-test', alertTest: true, layer: 'others', allDay: false });
  assert.deepEqual(levels([sample], { on: false, scope: 'calls' }, T - 24 * 60 * MIN), ['full']);
  assert.deepEqual(levels([sample], {}, T + 29 * MIN), ['full']);
  assert.deepEqual(levels([sample], {}, T + 30 * MIN), []);
  assert.deepEqual(levels([sample], {}, T, { ['tc-test|' + START]: { dismissed: true } }), []);
});

test('nextChange: the answer of due holds until then and changes there', () => {
  const call = ev({ meetLink: ZOOM });
  const key = 'e1|' + START;
  const keys = (events, set, now, state) => rules.due(events, set, now, state || {}).map((a) => a.key + ':' + a.level);
  const cases = [
    // [name, events, settings, now, state, expected next]
    ['before the lead: the window opens', [call], {}, T - 60 * MIN, {}, T - 150000],
    ['lead 10', [call], { lead: 10 }, T - 60 * MIN, {}, T - 10 * MIN],
    ['due: the window closes five minutes after the start', [call], {}, T, {}, T + 5 * MIN],
    ['due, short meeting: it closes at the end', [ev({ meetLink: ZOOM, end: '2026-12-14T15:02:00Z' })], {}, T, {}, T + 2 * MIN],
    ['snoozed: the snooze runs out', [call], {}, T, { [key]: { snoozeUntil: T + MIN } }, T + MIN],
    ['snoozed past the window: nothing changes', [call], {}, T, { [key]: { snoozeUntil: T + 10 * MIN } }, null],
    ['dismissed: nothing changes', [call], {}, T, { [key]: { dismissed: true } }, null],
    ['dismissed under the share key', [call], {}, T, { [rules.shareOf(call)]: { dismissed: true } }, null],
    ['past meetings: nothing changes', [call], {}, T + 6 * MIN, {}, null],
    ['silent events never count', [ev({ allDay: true }), ev({ layer: 'others', start: '2026-12-14T16:00:00Z' })], {}, T - 60 * MIN, {}, null],
    ['alerts off', [call], { on: false }, T - 60 * MIN, {}, null],
    ['the earliest of several', [ev({ id: 'a', start: '2026-12-14T17:00:00Z' }), call, ev({ id: 'b', start: '2026-12-14T16:00:00Z' })], {}, T - 60 * MIN, {}, T - 150000],
    ['the sample: its end', [ev({ id: 'tc-test', alertTest: true })], {}, T, {}, T + 30 * MIN],
    ['no events', [], {}, T, {}, null],
  ];
  for (const [name, events, set, now, state, expected] of cases) {
    const next = rules.nextChange(events, set, now, state);
    assert.equal(next, expected, name);
    const before = keys(events, set, now, state);
    if (next === null) {
      assert.deepEqual(keys(events, set, now + 7 * 24 * 60 * MIN, state), before, name + ': a week later');
      continue;
    }
    for (const t of [now + 1, Math.floor((now + next) / 2), next - 1])
      assert.deepEqual(keys(events, set, t, state), before, name + ': same answer at ' + (t - now));
    assert.notDeepEqual(keys(events, set, next, state), before, name + ': another answer at the change');
  }
});

test('reach: events starting outside it change no answer of due or nextChange', () => {
  // Six hours of meetings every seven minutes, of every length, some snoozed or dismissed; at moments
  // all over them, the events starting within the reach give the same answers as all of them.
  const events = [];
  const state = {};
  for (let i = 0; i < 52; i++) {
    const start = T - 3 * 60 * MIN + i * 7 * MIN;
    const lengths = [0, 30 * 1000, 2 * MIN, 30 * MIN, -MIN];
    const e = ev({ id: 'e' + i, title: 'Meeting ' + i, start: new Date(start).toISOString(),
      end: new Date(start + lengths[i % lengths.length]).toISOString(), meetLink: i % 3 ? ZOOM : undefined });
    events.push(e);
    const key = e.id + '|' + e.start;
    if (i % 11 === 0) state[key] = { snoozeUntil: start + (i % 4) * MIN };
    if (i % 13 === 0) state[key] = { dismissed: true };
  }
  for (const set of [{}, { lead: 10 }, { lead: 0 }, { lead: -3 }, { lead: 'x' }, { lead: 90, scope: 'all' }]) {
    const r = rules.raw.reach(set);
    assert.ok(r.before >= 0 && r.after >= 0);
    for (let now = T - 4 * 60 * MIN; now < T + 4 * 60 * MIN; now += 53 * 1000) {
      // What a host hands over for the moments up to a minute from now.
      const near = events.filter((e) => {
        const start = Date.parse(e.start);
        return start >= now - r.after && start <= now + MIN + r.before;
      });
      const where = JSON.stringify(set) + ' at ' + (now - T);
      assert.deepEqual(rules.due(near, set, now, state), rules.due(events, set, now, state), where);
      const all = rules.nextChange(events, set, now, state);
      const some = rules.nextChange(near, set, now, state);
      if (all !== null && all <= now + MIN) assert.equal(some, all, where);
      else assert.ok(some === null || some > now + MIN, where);
    }
  }
});

test('who: names of the others, else the number of people', () => {
  const me = { self: true, name: 'Me' };
  assert.equal(rules.who({ attendees: [me, { name: 'Ana' }] }), 'Ana');
  assert.equal(rules.who({ attendees: [me, { name: 'Ana' }, { email: 'ben@x.org' }] }), 'Ana and ben');
  assert.equal(rules.who({ attendees: ['Ana', 'Ben', 'Cy', 'Dee'] }), 'Ana, Ben and 2 others');
  assert.equal(rules.who({ attendees: [me, {}] }), '1 guest');
  assert.equal(rules.who({ attendeeCount: 4 }), '4 people');
  assert.equal(rules.who({}), '');
});

test('countdown, span and clock texts in local time', () => {
  const table = [
    [T, T - 150000, 'in 2:30'], [T, T - 1, 'in 0:01'], [T, T, 'Starting now'], [T, T + 59999, 'Starting now'],
    [T, T + 3 * MIN, 'Started 3 min ago'], [T, T - 3600000, 'in 1 h'], [T, T - 65 * MIN, 'in 1 h 5 min'],
  ];
  for (const [s, n, t] of table) assert.equal(rules.countdown(s, n), t);
  assert.equal(rules.span(T, T + 30 * MIN), '10:00 \u2013 10:30 AM');
  assert.equal(rules.span(T + 90 * MIN, T + 135 * MIN), '11:30 AM \u2013 12:15 PM');
  assert.equal(rules.span(T, T), '10:00 AM');
  assert.equal(rules.span(T + 13 * 60 * MIN, T + 15 * 60 * MIN), 'Mon Dec 14, 11:00 PM \u2013 Tue Dec 15, 1:00 AM');
  assert.equal(rules.clock(T + 2 * 60 * MIN + 5 * MIN), '12:05 PM');
  assert.equal(rules.clock(Date.UTC(2026, 6, 14, 4, 0)), '12:00 AM', 'summer time, midnight');
});
