// Tessel Calendar meeting alert rules.
//
// Loaded once per alert engine as a classic script (never a module) and also run under Node for
// its tests and for the engine's case table. It defines one global, TCAlerts, whose members are
// plain synchronous functions. Times are milliseconds since 1970 (UTC); texts for people are
// built by hand in local time, without Intl or toLocale..., so every engine gives the same text.
// It uses only the standard built-ins and URL, and of URL only protocol and hostname, which the
// program's URL facility and Node's URL agree on.
var TCAlerts = (function () {
  'use strict';

  var MINUTE = 60 * 1000;

  // Rule: the alert window opens "lead" minutes before the start (default 2.5) ...
  var DEFAULT_LEAD_MIN = 2.5;
  // ... and closes this long after the start, or at the end when that comes first.
  var LATE_MS = 5 * MINUTE;

  // Rule: events on these attendance layers never alert (others' plans, dates, to-dos).
  var SILENT_LAYERS = { others: true, dates: true, todo: true };

  // Rule: replies that count as declined when "skipDeclined" is on.
  var DECLINED = { no: true, declined: true };

  // Join links: the meeting services we know, by host (the host itself or any subdomain).
  var SERVICES = [
    { name: 'Zoom', hosts: ['zoom.us', 'zoomgov.com'] },
    { name: 'Google Meet', hosts: ['meet.google.com'] },
    { name: 'Microsoft Teams', hosts: ['teams.microsoft.com', 'teams.live.com'] },
    { name: 'Webex', hosts: ['webex.com'] },
    { name: 'Whereby', hosts: ['whereby.com'] },
    { name: 'GoToMeeting', hosts: ['gotomeeting.com', 'meet.goto.com', 'gotomeet.me'] }
  ];
  // A "meetLink" on any other host is still a call.
  var OTHER_CALL = 'Video call';

  var WEEKDAYS = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
  var MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

  // ---- reading events ----------------------------------------------------------------------

  function pad2(n) { return (n < 10 ? '0' : '') + n; }

  function daysInMonth(y, m) { return new Date(Date.UTC(y, m, 0)).getUTCDate(); }

  // The feed's dates: "yyyy-MM-dd" is midnight of that day in local time; a date-time needs its
  // zone ("Z" or "+hh:mm"). Anything else is no date (NaN). Numbers are taken as milliseconds.
  function parseTime(v) {
    if (typeof v === 'number') return isFinite(v) ? v : NaN;
    if (typeof v !== 'string') return NaN;
    var d = /^(\d{4})-(\d{2})-(\d{2})$/.exec(v);
    if (d) {
      var y = +d[1], mo = +d[2], da = +d[3];
      if (mo < 1 || mo > 12 || da < 1 || da > daysInMonth(y, mo)) return NaN;
      return new Date(y, mo - 1, da).getTime();
    }
    var m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(?:(Z)|([+-])(\d{2}):?(\d{2}))$/.exec(v);
    if (!m) return NaN;
    var Y = +m[1], M = +m[2], D = +m[3], h = +m[4], mi = +m[5], s = +m[6];
    if (M < 1 || M > 12 || D < 1 || D > daysInMonth(Y, M) || h > 23 || mi > 59 || s > 59) return NaN;
    var ms = m[7] ? +((m[7] + '00').slice(0, 3)) : 0;
    var off = 0;
    if (!m[8]) {
      var oh = +m[10], om = +m[11];
      if (oh > 23 || om > 59) return NaN;
      off = (oh * 60 + om) * (m[9] === '-' ? -1 : 1);
    }
    return Date.UTC(Y, M - 1, D, h, mi, s, ms) - off * MINUTE;
  }

  function text(v) { return typeof v === 'string' ? v : ''; }
  function lower(v) { return text(v).toLowerCase(); }

  function isAllDay(ev) {
    return ev.allDay === true || (typeof ev.start === 'string' && ev.start.length === 10);
  }

  // The numeric setting, or its default when missing or not a number.
  function numberSetting(set, key, fallback) {
    var v = set[key];
    return typeof v === 'number' && isFinite(v) ? v : fallback;
  }
  function boolSetting(set, key, fallback) {
    return typeof set[key] === 'boolean' ? set[key] : fallback;
  }

  function attendees(ev) { return Array.isArray(ev.attendees) ? ev.attendees : []; }

  function isSelf(a) { return !!(a && typeof a === 'object' && (a.self === true || a.me === true)); }

  // The calendar window's own events (the program's event adapter) carry "selfResponse", and their
  // "attendeeCount" counts only the other people; the feed's counts the user too.
  function isLocalEvent(ev) { return typeof ev.selfResponse === 'string'; }

  // Other people in the meeting: attendees other than the user, else "attendeeCount" less the user.
  function guestCount(ev) {
    var list = attendees(ev);
    if (list.length) {
      var n = 0;
      for (var i = 0; i < list.length; i++) if (!isSelf(list[i])) n++;
      return n;
    }
    var c = ev.attendeeCount;
    if (typeof c !== 'number' || !(c > 0)) return 0;
    if (isLocalEvent(ev)) return Math.floor(c);
    return c > 1 ? Math.floor(c) - 1 : 0;
  }

  // The user's reply: a reply field of the event, else the user's own attendee entry.
  function reply(ev) {
    var keys = ['response', 'myResponse', 'responseStatus', 'rsvp', 'selfResponse'];
    for (var i = 0; i < keys.length; i++) if (typeof ev[keys[i]] === 'string') return lower(ev[keys[i]]);
    var list = attendees(ev);
    for (var j = 0; j < list.length; j++) {
      if (isSelf(list[j])) return lower(list[j].responseStatus || list[j].response);
    }
    return '';
  }

  // Free time: "transparent" transparency, shown as free, or "transparent" true (the calendar
  // window's events).
  function isFree(ev) {
    return lower(ev.transparency) === 'transparent' || lower(ev.showAs) === 'free' || ev.transparent === true;
  }

  // Focus or hold blocks: the focus event type, or a title that starts with "Focus" or "Hold".
  function isFocus(ev) {
    var type = lower(ev.eventType);
    if (type === 'focustime' || type === 'focus') return true;
    return /^\s*(focus|hold)\b/i.test(text(ev.title));
  }

  // ---- join links --------------------------------------------------------------------------

  function serviceOf(host) {
    for (var i = 0; i < SERVICES.length; i++) {
      var hosts = SERVICES[i].hosts;
      for (var j = 0; j < hosts.length; j++) {
        var h = hosts[j];
        if (host === h || (host.length > h.length && host.slice(-(h.length + 1)) === '.' + h)) return SERVICES[i].name;
      }
    }
    return '';
  }

  // The https links of a text, in order, trailing punctuation left off.
  function links(s) {
    var found = [];
    var re = /https:\/\/[^\s<>"'\]\[(){}]+/gi;
    var m;
    while ((m = re.exec(s)) !== null) found.push(m[0].replace(/[.,;:!?]+$/, ''));
    return found;
  }

  // An https address as URL reads it: {url, host}, or null when URL refuses it.
  function readLink(s) {
    try {
      var u = new URL(s);
      if (u.protocol !== 'https:' || !u.hostname) return null;
      return { url: s, host: u.hostname.toLowerCase() };
    } catch (e) {
      return null;
    }
  }

  // Rule: the first https link on a known meeting host in "meetLink", then "where", then the notes;
  // named after its service. A "meetLink" on another host is a "Video call".
  function joinOf(ev) {
    var meet = text(ev.meetLink).replace(/^[ \t]+|[ \t]+$/g, '');
    if (meet) {
      var direct = readLink(meet);
      if (direct) return { url: direct.url, name: serviceOf(direct.host) || OTHER_CALL };
    }
    var sources = [meet, text(ev.where), text(ev.notes), text(ev.description)];
    for (var i = 0; i < sources.length; i++) {
      var found = links(sources[i]);
      for (var j = 0; j < found.length; j++) {
        var link = readLink(found[j]);
        if (!link) continue;
        var name = serviceOf(link.host);
        if (name) return { url: link.url, name: name };
      }
    }
    return null;
  }

  // ---- the rules ---------------------------------------------------------------------------

  // Why an event never alerts, or '' when it may.
  function silence(ev, set) {
    if (set.on === false) return 'alerts off';
    if (isAllDay(ev)) return 'all-day';
    if (SILENT_LAYERS[lower(ev.layer)]) return 'layer ' + lower(ev.layer);
    if (lower(ev.status) === 'cancelled' || lower(ev.status) === 'canceled') return 'cancelled';
    if (isNaN(parseTime(ev.start))) return 'no start';
    var off = Array.isArray(set.calendarsOff) ? set.calendarsOff : [];
    if (ev.calendarId !== undefined && off.indexOf(ev.calendarId) >= 0) return 'calendar off';
    if (boolSetting(set, 'skipDeclined', true) && DECLINED[reply(ev)]) return 'declined';
    if (boolSetting(set, 'skipFree', true) && isFree(ev)) return 'free';
    if (boolSetting(set, 'skipFocus', true) && isFocus(ev)) return 'focus';
    return '';
  }

  // Level by "scope": "smart" (default) full for guests or a call link, else banner; "calls" full
  // only with a call link; "all" full always.
  function levelOf(ev, set, join) {
    var scope = lower(set.scope) || 'smart';
    if (scope === 'all') return { level: 'full', why: 'every meeting' };
    if (scope === 'calls') return join ? { level: 'full', why: 'call link' } : { level: 'banner', why: 'no call link' };
    if (join) return { level: 'full', why: 'call link' };
    if (guestCount(ev) > 0) return { level: 'full', why: 'guests' };
    return { level: 'banner', why: 'no guests or call link' };
  }

  function judge(ev, set) {
    ev = ev && typeof ev === 'object' ? ev : {};
    set = set && typeof set === 'object' ? set : {};
    var join = joinOf(ev);
    var out = {};
    if (ev.alertTest === true) {
      out.level = 'full';
      out.why = 'sample alert';
    } else {
      var quiet = silence(ev, set);
      var l = quiet ? { level: 'none', why: quiet } : levelOf(ev, set, join);
      out.level = l.level;
      out.why = l.why;
    }
    if (join) out.join = join; // the link whatever the level
    return out;
  }

  // Share key: the same for one meeting on every device and in both event forms: the start
  // instant and a hash of the title (trimmed, spaces folded, lower case, NFC).
  function normTitle(t) {
    var s = text(t).replace(/\s+/g, ' ').replace(/^ | $/g, '').toLowerCase();
    return typeof s.normalize === 'function' ? s.normalize('NFC') : s;
  }
  function fnv1a(s) {
    var h = 0x811c9dc5;
    for (var i = 0; i < s.length; i++) {
      h ^= s.charCodeAt(i);
      h = (h + ((h << 1) + (h << 4) + (h << 7) + (h << 8) + (h << 24))) >>> 0;
    }
    return ('0000000' + h.toString(16)).slice(-8);
  }
  function shareOf(ev) {
    ev = ev && typeof ev === 'object' ? ev : {};
    var start = parseTime(ev.start);
    if (isNaN(start)) return '';
    return 'tc1:' + start + ':' + fnv1a(normTitle(ev.title));
  }

  function entryOf(st, key) {
    var e = st && typeof st === 'object' ? st[key] : undefined;
    return e && typeof e === 'object' ? e : null;
  }

  // Rule: a dismissal under the alert's key or its share key, or a snooze that has not run out,
  // silences the alert.
  function silencedByState(st, key, share, now) {
    var own = entryOf(st, key);
    var shared = share ? entryOf(st, share) : null;
    if ((own && own.dismissed === true) || (shared && shared.dismissed === true)) return true;
    return !!(own && typeof own.snoozeUntil === 'number' && own.snoozeUntil > now);
  }

  // Parsed feed times, by text: the tick asks for the same events every second.
  var timeCache = {};
  var timeCacheSize = 0;
  function cachedTime(v) {
    if (typeof v !== 'string') return parseTime(v);
    var hit = timeCache[v];
    if (hit !== undefined) return hit;
    if (timeCacheSize >= 4096) { timeCache = {}; timeCacheSize = 0; }
    var ms = parseTime(v);
    timeCache[v] = ms;
    timeCacheSize++;
    return ms;
  }

  function due(events, set, now, st) {
    set = set && typeof set === 'object' ? set : {};
    var leadMs = Math.max(0, numberSetting(set, 'lead', DEFAULT_LEAD_MIN)) * MINUTE;
    var list = Array.isArray(events) ? events : [];
    var out = [];
    for (var i = 0; i < list.length; i++) {
      var ev = list[i];
      if (!ev || typeof ev !== 'object') continue;
      var start = cachedTime(ev.start);
      if (isNaN(start)) continue;
      var end = cachedTime(ev.end);
      if (isNaN(end) || end < start) end = start;
      // The time window first: it is cheap and rules out nearly every event.
      if (ev.alertTest === true) {
        // The sample is due from the moment it is handed over until its end.
        if (now >= end && end > start) continue;
      } else {
        var closes = end > start ? Math.min(end, start + LATE_MS) : start + LATE_MS;
        if (now < start - leadMs || now >= closes) continue;
      }
      var j = judge(ev, set);
      if (j.level === 'none') continue;
      var key = String(ev.id) + '|' + String(ev.start);
      var share = shareOf(ev);
      if (silencedByState(st, key, share, now)) continue;
      var entry = { key: key, share: share, level: j.level, why: j.why, startMs: start, endMs: end, ev: ev, _i: i };
      if (j.join) entry.join = j.join;
      out.push(entry);
    }
    // Earliest start first; equal starts keep the feed's order.
    out.sort(function (a, b) { return a.startMs - b.startMs || a._i - b._i; });
    for (var k = 0; k < out.length; k++) delete out[k]._i;
    return out;
  }

  // The next instant after `now` at which due() may give another answer for the same events,
  // settings and state, so that a caller can sleep until then: an alert window that opens, a snooze
  // that runs out, a due alert's window that closes. null when no answer will change.
  function nextChange(events, set, now, st) {
    set = set && typeof set === 'object' ? set : {};
    var leadMs = Math.max(0, numberSetting(set, 'lead', DEFAULT_LEAD_MIN)) * MINUTE;
    var list = Array.isArray(events) ? events : [];
    var next = null;
    function consider(t) { if (t > now && (next === null || t < next)) next = t; }
    for (var i = 0; i < list.length; i++) {
      var ev = list[i];
      if (!ev || typeof ev !== 'object') continue;
      var start = cachedTime(ev.start);
      if (isNaN(start)) continue;
      var end = cachedTime(ev.end);
      if (isNaN(end) || end < start) end = start;
      var opens, closes;
      if (ev.alertTest === true) {
        opens = -Infinity;
        closes = end > start ? end : Infinity;
      } else {
        opens = start - leadMs;
        closes = end > start ? Math.min(end, start + LATE_MS) : start + LATE_MS;
      }
      if (now >= closes) continue;
      if (judge(ev, set).level === 'none') continue;
      if (now < opens) {
        consider(opens);
        continue;
      }
      var key = String(ev.id) + '|' + String(ev.start);
      var share = shareOf(ev);
      if (silencedByState(st, key, share, Infinity)) continue; // dismissed
      var own = entryOf(st, key);
      if (own && typeof own.snoozeUntil === 'number' && own.snoozeUntil > now) {
        if (own.snoozeUntil < closes) consider(own.snoozeUntil);
        continue;
      }
      consider(closes);
    }
    return next;
  }

  // How far from an event's start due() and nextChange() may answer for it: from "before" ms ahead of
  // the start (the lead) to "after" ms past it, whatever the event's end and state. A host may hand
  // over only the events starting within that reach of the moments it asks about. The sample alert
  // is not bound by it.
  function reach(set) {
    set = set && typeof set === 'object' ? set : {};
    return { before: Math.max(0, numberSetting(set, 'lead', DEFAULT_LEAD_MIN)) * MINUTE, after: LATE_MS };
  }

  // The people line: up to two names and how many more, else the number of people.
  function who(ev) {
    ev = ev && typeof ev === 'object' ? ev : {};
    var names = [];
    var list = attendees(ev);
    var others = 0;
    for (var i = 0; i < list.length; i++) {
      var a = list[i];
      if (isSelf(a)) continue;
      others++;
      var n = typeof a === 'string' ? a : a && typeof a === 'object' ? text(a.name) || text(a.displayName) || text(a.email).split('@')[0] : '';
      if (n) names.push(n);
    }
    if (!list.length) {
      var g = guestCount(ev);
      return g > 0 ? (g + 1) + ' people' : '';
    }
    if (!names.length) return others ? (others === 1 ? '1 guest' : others + ' guests') : '';
    var rest = others - Math.min(names.length, 2);
    if (rest > 0) return names.slice(0, 2).join(', ') + ' and ' + rest + (rest === 1 ? ' other' : ' others');
    if (names.length === 1) return names[0];
    return names.slice(0, -1).join(', ') + ' and ' + names[names.length - 1];
  }

  // ---- texts -------------------------------------------------------------------------------

  // "in 2:30" before the start (minutes and seconds, rounded up), "in 1 h 5 min" an hour or more
  // ahead, "Starting now" in the first minute, "Started 3 min ago" after.
  function countdown(startMs, nowMs) {
    var left = Math.ceil((startMs - nowMs) / 1000);
    if (left > 0) {
      if (left >= 3600) {
        var mins = Math.ceil(left / 60);
        var h = Math.floor(mins / 60), m = mins % 60;
        return 'in ' + h + ' h' + (m ? ' ' + m + ' min' : '');
      }
      return 'in ' + Math.floor(left / 60) + ':' + pad2(left % 60);
    }
    var ago = Math.floor((nowMs - startMs) / MINUTE);
    if (ago < 1) return 'Starting now';
    return 'Started ' + ago + ' min ago';
  }

  function parts(ms) {
    var d = new Date(ms);
    var h = d.getHours();
    return { y: d.getFullYear(), mo: d.getMonth(), d: d.getDate(), wd: d.getDay(), h12: h % 12 || 12, mi: d.getMinutes(), am: h < 12 };
  }
  function hm(p) { return p.h12 + ':' + pad2(p.mi); }
  function mer(p) { return p.am ? 'AM' : 'PM'; }

  // "10:00 AM" in local time.
  function clock(ms) {
    var p = parts(ms);
    return hm(p) + ' ' + mer(p);
  }

  // "9:30 – 10:15 AM"; "11:30 AM – 12:15 PM"; across days "Sat Dec 12, 10:00 PM – Sun Dec 13, 1:00 AM".
  function span(startMs, endMs) {
    var a = parts(startMs), b = parts(endMs);
    if (a.y !== b.y || a.mo !== b.mo || a.d !== b.d) {
      var day = function (p) { return WEEKDAYS[p.wd] + ' ' + MONTHS[p.mo] + ' ' + p.d + ', '; };
      return day(a) + hm(a) + ' ' + mer(a) + ' \u2013 ' + day(b) + hm(b) + ' ' + mer(b);
    }
    if (startMs === endMs) return hm(a) + ' ' + mer(a);
    if (a.am === b.am) return hm(a) + ' \u2013 ' + hm(b) + ' ' + mer(b);
    return hm(a) + ' ' + mer(a) + ' \u2013 ' + hm(b) + ' ' + mer(b);
  }

  return {
    due: due,
    nextChange: nextChange,
    reach: reach,
    who: who,
    shareOf: shareOf,
    judge: judge,
    countdown: countdown,
    span: span,
    clock: clock
  };
})();
