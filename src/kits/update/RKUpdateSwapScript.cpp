/*
 * Builds the text of the shell program that swaps an app folder; nothing here runs that program or
 * touches the disk. The text lives in constants with @NAME@ markers, and `swapScript` fills them
 * from one `SwapScriptValues`. It quotes the caller's strings with `shellLiteral`, derives two
 * paths with `swapLockPath` and `incomingPath`, and gets the script's `running` function from
 * `shimRunningFunction`, which joins a shared head to one of two tails. The functions share only
 * constant text, so they can be called in any order.
 */
#include "kits/update/RKUpdateSwapScript.h"

#include <QFileInfo>

namespace tessel::RKUpdate {

namespace {

// The script's functions and steps; @NAME@ marks a value filled in by `swapScript`. Paths enter log
// lines only through shell variables. "#@cut" lines mark the points between the moves of the swap.
const char *const swapScriptText = R"SH(PATH=/usr/bin:/bin
export PATH
LOG=@LOG@
DP=@DP@
FP=@FP@
CACHE=@CACHE@
LOCK=@LOCK@
IN=@IN@
BID=@BID@
ST=@ST@
SP=@SP@
RL="@RL@"
SQ=@SQ@
lg() {
  mkdir -p "$(dirname "$LOG")" 2>/dev/null
  printf '%s shim: %s\n' "$(date '+%Y-%m-%d %H:%M:%S')" "$1" >>"$LOG" 2>/dev/null
}
mget() {
  [ -f "$1/manifest.json" ] || return 0
  RKU_K="$2" awk '@MGETAWK@' "$1/manifest.json" 2>/dev/null
}
bid() { mget "$1" CFBundleIdentifier; }
@RUNNING@
vcmp() {
  RKU_VA="$1" RKU_VB="$2" awk 'BEGIN { a = ENVIRON["RKU_VA"]; b = ENVIRON["RKU_VB"]; r = "^[0-9]+([.][0-9]+)*$"
    if (a !~ r || b !~ r) exit
    na = split(a, x, "."); nb = split(b, y, "."); n = na > nb ? na : nb
    for (i = 1; i <= n; i++) { p = (i <= na) ? x[i] + 0 : 0; q = (i <= nb) ? y[i] + 0 : 0
      if (p > q) { print 1; exit } if (p < q) { print -1; exit } }
    print 0 }'
}
clear_or_stop() {
  [ -e "$1" ] || [ -L "$1" ] || return 0
  rm -rf "$1" 2>/dev/null
  if [ -e "$1" ] || [ -L "$1" ]; then mv "$1" "$1.stuck.$$" 2>/dev/null; fi
  if [ -e "$1" ] || [ -L "$1" ]; then lg "cannot clear $1; the swap stops, staging left for the next attempt"; return 1; fi
  return 0
}
reexec() {
  for f in "${XDG_DATA_HOME:-$HOME/.local/share}"/applications/*.desktop "${XDG_CONFIG_HOME:-$HOME/.config}"/autostart/*.desktop; do
    [ -f "$f" ] || continue
    grep -qF -e "Exec=$1/" -e "Exec=\"$1/" "$f" 2>/dev/null || continue
    RKU_O="$1/" RKU_N="$2/" awk '{ o = ENVIRON["RKU_O"]; n = ENVIRON["RKU_N"]
      if (index($0, "Exec=" o) == 1) $0 = "Exec=" n substr($0, length(o) + 6)
      else if (index($0, "Exec=\"" o) == 1) $0 = "Exec=\"" n substr($0, length(o) + 7)
      print }' "$f" >"$f.rku.$$" 2>/dev/null && mv "$f.rku.$$" "$f" 2>/dev/null
    rm -f "$f.rku.$$" 2>/dev/null
  done
}
opn() {
  rku_x=$(mget "$1" CFBundleExecutable)
  [ -n "$rku_x" ] && [ -x "$1/bin/$rku_x" ] || return 1
  setsid env @LAUNCHVAR@=1 "$1/bin/$rku_x" </dev/null >/dev/null 2>&1 9>&- &
  return 0
}
n=0
while kill -0 @PID@ 2>/dev/null && [ $n -lt 600 ]; do sleep 0.3; n=$((n+1)); done
if kill -0 @PID@ 2>/dev/null; then lg "pid @PID@ still alive after 180s; swap abandoned, staging left for the next attempt"; exit 0; fi
mkdir -p "$CACHE" 2>/dev/null
if ! touch "$LOCK" 2>/dev/null; then lg "cannot create the swap lock $LOCK; standing down, staging left for the next attempt"; exit 0; fi
exec 9>>"$LOCK"
if ! flock -w 1800 9; then lg "another swap held the lock for 30 minutes; standing down, staging left for the next attempt"; exit 0; fi
if [ -d "$DP.swaplock" ] && [ -z "$(find "$DP.swaplock" -maxdepth 0 -mmin -5 2>/dev/null)" ]; then rmdir "$DP.swaplock" 2>/dev/null; fi
blocked=
clear_or_stop "$IN" || blocked=1
for p in "$DP" "$FP"; do
  if [ -d "$p.old" ]; then
    if [ -d "$p" ]; then
      if clear_or_stop "$p.old"; then lg "removed a previous bundle a finished swap left at $p.old"; else blocked=1; fi
    elif mv "$p.old" "$p" 2>/dev/null; then lg "restored the previous bundle a cut-off swap left at $p.old"
    else lg "cannot restore $p.old to $p; the swap stops"; blocked=1
    fi
  fi
done
cur="$DP"
if [ ! -d "$cur" ] && [ -d "$FP" ] && [ -n "$BID" ] && [ "$(bid "$FP")" = "$BID" ]; then cur="$FP"; fi
skipswap="$blocked"
if [ -n "$skipswap" ]; then lg "a leftover from an earlier swap could not be cleared. Standing down."
elif [ ! -d "$ST" ]; then lg "staging is gone: another shim already installed this build. Standing down."; skipswap=1
elif [ ! -d "$cur" ]; then lg "no installed bundle at $DP or $FP; standing down, staging left"; skipswap=1
elif [ ! -f "$ST/manifest.json" ]; then lg "staging has no manifest.json, so it is incomplete; standing down (the app's next check downloads it again)"; skipswap=1
else
  hv=$(mget "$cur" CFBundleShortVersionString); wv=$(mget "$ST" CFBundleShortVersionString); vc=$(vcmp "$hv" "$wv")
  if [ "$vc" = 1 ]; then lg "installed v$hv is ahead of staged v$wv. Standing down."; skipswap=1
  elif [ "$vc" != -1 ]; then
    have=$(mget "$cur" CFBundleVersion); want=$(mget "$ST" CFBundleVersion)
    case "$(vcmp "$have" "$want")" in
      1|0) lg "installed build $have is already at or ahead of staged $want. Standing down."; skipswap=1 ;;
    esac
  fi
fi
if [ -z "$skipswap" ] && [ -n "$RL" ] && running "$cur"; then
  c_wait=${RKU_COPY_WAIT:-60}
  case "$c_wait" in ''|*[!0-9]*) c_wait=60 ;; esac
  c_end=$(( $(date +%s) + c_wait ))
  while [ "$(date +%s)" -lt "$c_end" ] && running "$cur"; do sleep 0.3; done
  if running "$cur"; then lg "a copy started from $cur while this swap waited and is still running; leaving it and the staging alone (it installs this build at its next check)"; exit 0; fi
fi
swapped=
if [ -z "$skipswap" ]; then
  lg "pid @PID@ exited after $((n*3/10))s; swapping"
  if cp -a "$ST" "$IN" 2>/dev/null; then
    e2=$(mget "$IN" CFBundleExecutable)
    if [ -z "$e2" ] || [ ! -f "$IN/bin/$e2" ] || [ ! -x "$IN/bin/$e2" ]; then lg "the copied bundle has no main executable; nothing changed, the installed bundle was never touched"
    elif [ -n "$RL" ] && running "$cur"; then lg "a copy started from $cur during the copy; leaving it and the staging alone"
    elif ! clear_or_stop "$cur.old"; then :
    else
      # The copy's files and folders reach the disk before any path moves: one flush of the file system
      # that holds them (one fsync per file costs seconds for a few thousand files), else each file.
      if ! sync -f "$IN" 2>/dev/null; then
        find "$IN" -type f -exec sync {} + 2>/dev/null
        sync "$IN" "$(dirname "$IN")" 2>/dev/null
      fi
      landed=
#@cut
      xh="$IN/bin/tessel-exchange"
      if [ -x "$xh" ]; then xo=$("$xh" "$IN" "$cur" 2>&1 9>&-); xc=$?
      else xo="no exchange helper in the new copy"; xc=3
      fi
      if [ "$xc" -eq 0 ]; then
#@cut
        mv "$IN" "$cur.old" 2>/dev/null
        landed=1
      elif [ "$xc" -eq 3 ]; then
        lg "no atomic exchange at $cur ($xo); moving with two renames"
        if mv "$cur" "$cur.old" 2>/dev/null; then
#@cut
          if mv "$IN" "$cur" 2>/dev/null; then landed=1
          else
            lg "moving the new bundle into place FAILED (exit $?); restoring the previous bundle"
            mv "$cur.old" "$cur" 2>/dev/null || lg "the ROLLBACK FAILED too: the previous bundle is at $cur.old, and the next shim restores it"
          fi
        else lg "mv $cur -> .old FAILED (exit $?); nothing changed"
        fi
      else lg "exchanging the new bundle into place at $cur FAILED ($xo); nothing changed"
      fi
      if [ -n "$landed" ]; then
        sync "$(dirname "$cur")" 2>/dev/null
#@cut
        rm -rf "$cur.old" 2>/dev/null
        if [ -e "$cur.old" ]; then mv "$cur.old" "$cur.old.stuck.$$" 2>/dev/null; fi
        swapped=1
        @RESTART@
        lg "installed $cur (build $(mget "$cur" CFBundleVersion))"
      fi
    fi
  else lg "cp FAILED (exit $?); nothing changed, the installed bundle was never touched"
  fi
  rm -rf "$IN" 2>/dev/null
fi
#@cut
now="$cur"
if [ -n "$swapped" ] && [ "$FP" != "$cur" ]; then
  if [ -e "$FP" ] || [ -L "$FP" ]; then lg "a bundle already sits at $FP; the update stays at $cur under its old name"
  elif mv "$cur" "$FP" 2>/dev/null; then now="$FP"; reexec "$cur" "$FP"; lg "renamed $cur to $FP"
  else lg "rename to $FP FAILED; the update stays at $cur"
  fi
fi
if [ -d "$now" ]; then lg "verified: a bundle is present at $now"; else lg "VERIFIED MISSING: no bundle at $now. Reinstall from the feed."; fi
if [ -n "$swapped" ]; then rm -rf "$SP" 2>/dev/null; fi
#@cut
if [ -n "$RL" ] && [ -n "$SQ" ]; then
  if [ -e "$SQ" ]; then
    lg "the quit for this install was put off, so the exit was the person's own: no relaunch"; RL=
  fi
  rm -f "$SQ" 2>/dev/null
fi
if [ -n "$RL" ]; then
  target="$now"
  [ -d "$target" ] || target="$FP"
  [ -d "$target" ] || target="$DP"
  opened=
  if running "$target"; then lg "a copy is already running; not opening a second one"
  else
    i=0; asked=0
    while [ $i -lt 20 ] && [ $asked -lt 3 ]; do
      i=$((i+1))
      if running "$target"; then opened=1; break; fi
      if opn "$target"; then
        asked=$((asked+1)); o_end=$(( $(date +%s) + 10 ))
        while [ "$(date +%s)" -lt "$o_end" ] && ! running "$target"; do sleep 0.3; done
        if running "$target"; then lg "relaunched OK (attempt $i)"; opened=1; break; fi
        lg "open returned 0 but no process after 10 seconds (attempt $i)"
      else lg "open FAILED (attempt $i)"; sleep 1.5
      fi
    done
    [ -n "$opened" ] || lg "relaunch FAILED: $target is not running after $i attempts"
  fi
fi
lg "done@DONE@"
)SH";

// The manifest getter: the text or number after "<key>": in an app folder's manifest.json.
const char *const manifestAwk = R"AWK(BEGIN { RS = "\001" }
    { k = "\"" ENVIRON["RKU_K"] "\""; i = index($0, k); if (!i) exit
      s = substr($0, i + length(k)); sub(/^[ \t\r\n]*:[ \t\r\n]*/, "", s)
      if (substr(s, 1, 1) == "\"") { s = substr(s, 2); j = index(s, "\""); if (j) print substr(s, 1, j - 1) }
      else if (match(s, /^[0-9][0-9.]*/)) print substr(s, 1, RLENGTH) })AWK";

// The shared head of both forms: the executable's two paths, then the process ids whose
// /proc/<pid>/exe is one of them.
const char *const runningHead = R"SH(running() {
  rku_e=$([ -f "$1/manifest.json" ] && RKU_K=CFBundleExecutable awk '@MGETAWK@' "$1/manifest.json" 2>/dev/null)
  [ -n "$rku_e" ] || return 1
  rku_a="$1/bin/$rku_e"
  rku_b=$(cd "$1" 2>/dev/null && pwd -P) || rku_b="$1"
  rku_b="$rku_b/bin/$rku_e"
  for rku_p in $(find /proc -mindepth 2 -maxdepth 2 -name exe -printf '%h\t%l\n' 2>/dev/null |
      RKU_A="$rku_a" RKU_B="$rku_b" awk -F '\t' '{ p = $1; sub(/^\/proc\//, "", p); l = substr($0, length($1) + 2)
        if (p ~ /^[0-9]+$/ && (l == ENVIRON["RKU_A"] || l == ENVIRON["RKU_B"])) print p }'); do
    [ "$rku_p" = "$$" ] && continue
)SH";

// Plain form: a copy started with "--permission-check" is not a copy; one whose arguments cannot be
// read counts while it lives.
const char *const runningPlainTail =
    R"SH(    if [ ! -r "/proc/$rku_p/cmdline" ]; then kill -0 "$rku_p" 2>/dev/null && return 0; continue; fi
    rku_l=$(tr '\0' '\n' <"/proc/$rku_p/cmdline" 2>/dev/null | sed -n 2p)
    [ "$rku_l" = "--permission-check" ] && continue
    return 0
  done
  return 1
})SH";

// Roles form: a copy whose first argument is a role word is not a copy.
const char *const runningRolesTail =
    R"SH(    rku_l=$(tr '\0' '\n' <"/proc/$rku_p/cmdline" 2>/dev/null | sed -n 2p)
    case @ROLES@ in *" $rku_l "*) [ -n "$rku_l" ] && continue ;; esac
    return 0
  done
  return 1
})SH";

// Accepts only words that can stand in the space-separated list searched by the roles form. An
// entry "a b" would be listed as " a b ", and a process whose first argument is just "a" would
// then match it and no longer count as a running copy.
bool isRoleWord(const QString &word)
{
    // The loop below would accept an empty word. It would then count as a role, so the plain form
    // would not be chosen, and the joined list would hold two spaces in a row.
    if (word.isEmpty()) return false;
    // The test goes by UTF-16 unit. Combining marks need their own check because they are not
    // letters, and a letter outside the basic plane is refused because its two surrogate halves
    // are neither letters nor marks.
    for (const QChar c : word)
        if (!c.isLetterOrNumber() && !c.isMark() && c != QLatin1Char('-') && c != QLatin1Char('_'))
            return false;
    return true;
}

} // namespace

// Inside single quotes the shell expands nothing, so "$", backquotes, backslashes and line breaks
// in a path stay plain data. Empty text gives '', which is still a valid empty word. The result
// brings its own quotes, so its marker must stand unquoted in the script.
QString shellLiteral(const QString &text)
{
    QString quoted = text;
    // A single quote cannot be escaped inside single quotes, so the literal is closed, an escaped
    // quote is added and the literal is opened again: it's becomes 'it'\''s'. This has to come
    // before the outer quotes are added, or those would be rewritten too.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The lock file sits in the cache folder and not beside the app, so moving the app folder leaves
// it in place. With installed path "/opt/tessel" the name is "_opt_tessel.swaplock". Two paths can
// share a name, as "/a/b" and "/a_b" do; their swaps then take turns when they use the same cache
// folder.
QString swapLockPath(const QString &cacheFolder, const QString &installedPath)
{
    QString name = installedPath;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return cacheFolder + QLatin1Char('/') + name + QStringLiteral(".swaplock");
}

// Gives the copy the same parent as the installed folder, because the exchange and the renames
// work only within one file system. "/opt/tessel" gives "/opt/.tessel.incoming". The path must
// come without a trailing slash: for "/opt/tessel/" the file name is empty, and the result
// "/opt/tessel/..incoming" would lie inside the installed folder.
QString incomingPath(const QString &installedPath)
{
    const QFileInfo info(installedPath);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".incoming");
}

// The two tails differ in more than the words. The roles form does not look for
// "--permission-check" by itself, so a caller that passes role words and also wants such processes
// ignored has to list that word too.
QString shimRunningFunction(const QStringList &ignoring)
{
    QStringList roles;
    for (const QString &word : ignoring)
        if (isRoleWord(word)) roles.append(word);
    QString text = QString::fromLatin1(runningHead);
    // The awk program lands between single quotes in the shell text, so it must not contain a
    // single quote itself. It is filled in here because `swapScript` does not look again at text
    // it has inserted, and a marker left in this function would reach the shell.
    text.replace(QStringLiteral("@MGETAWK@"), QString::fromLatin1(manifestAwk));
    // The choice depends on the words that passed the check, so a list holding only refused
    // entries gives the same text as an empty list.
    if (roles.isEmpty()) return text + QString::fromLatin1(runningPlainTail);
    QString tail = QString::fromLatin1(runningRolesTail);
    // The outer spaces let the first and last word match like the others. The words "helper" and
    // "sync-agent" give ' helper sync-agent ', so a first argument "sync" is looked up as " sync "
    // and not found.
    tail.replace(QStringLiteral("@ROLES@"),
                 shellLiteral(QLatin1Char(' ') + roles.join(QLatin1Char(' ')) + QLatin1Char(' ')));
    return text + tail;
}

// `waitedPid` must be a real process id. The script polls it up to 600 times at 0.3 s, which is
// 180 s, and gives up if it is still alive. With the default 0, `kill -0 0` tests the script's own
// process group, so the wait could end only in giving up.
QString swapScript(const SwapScriptValues &values)
{
    // The constants are read as Latin-1, so they must stay plain ASCII. In the script, `vcmp`
    // prints nothing when a version is not dotted numbers. An equal or unreadable version falls
    // through to the build numbers, and the swap goes ahead unless those show the installed build
    // as equal or newer: 1.10 against a staged 1.9 stands down at once, since parts compare as
    // numbers.
    QString text = QString::fromLatin1(swapScriptText);
    // The marker stands alone on its line, so ":" keeps a harmless command there when no restart
    // is wanted. With `relaunch` set the label is ignored, because the script opens the app
    // itself. The restart closes descriptor 9 so that the started command does not inherit the
    // swap lock, and "|| true" lets the script go on when the restart fails.
    const QString restart = values.relaunch || values.restartLabel.isEmpty()
                                ? QStringLiteral(":")
                                : QStringLiteral("systemctl --user restart ") +
                                      shellLiteral(values.restartLabel) +
                                      QStringLiteral(" >/dev/null 2>&1 9>&- || true");
    // Each value is put in once; none can hold a marker of another, since every path is a literal.
    const QList<std::pair<QString, QString>> fills = {
        {QStringLiteral("@RUNNING@"), shimRunningFunction(values.ignoredArgs)},
        {QStringLiteral("@MGETAWK@"), QString::fromLatin1(manifestAwk)},
        {QStringLiteral("@LOG@"), shellLiteral(values.logPath)},
        {QStringLiteral("@DP@"), shellLiteral(values.installedPath)},
        {QStringLiteral("@FP@"), shellLiteral(values.finalPath)},
        {QStringLiteral("@CACHE@"), shellLiteral(values.cacheFolder)},
        {QStringLiteral("@LOCK@"), shellLiteral(swapLockPath(values.cacheFolder, values.installedPath))},
        {QStringLiteral("@IN@"), shellLiteral(incomingPath(values.installedPath))},
        {QStringLiteral("@BID@"), shellLiteral(values.bundleId)},
        {QStringLiteral("@ST@"), shellLiteral(values.staging)},
        {QStringLiteral("@SP@"), shellLiteral(values.stagingParent)},
        {QStringLiteral("@RL@"), values.relaunch ? QStringLiteral("1") : QString()},
        {QStringLiteral("@SQ@"), shellLiteral(values.stayQuitPath)},
        {QStringLiteral("@PID@"), QString::number(values.waitedPid)},
        {QStringLiteral("@LAUNCHVAR@"),
         values.foreground ? QStringLiteral("RK_FOREGROUND_LAUNCH") : QStringLiteral("RK_BACKGROUND_LAUNCH")},
        {QStringLiteral("@RESTART@"), restart},
        {QStringLiteral("@DONE@"), values.relaunch ? QStringLiteral("; relaunch requested") : QString()},
    };
    // Values are filled in one pass from the left, so a value that happens to hold "@DP@" stays as it is.
    QString out;
    // The extra 1024 only saves reallocations; a longer result still grows as needed.
    out.reserve(text.size() + 1024);
    // Everything before `at` has already been copied or replaced in `out`. Each round moves `at`
    // past at least one "@", so the loop ends.
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype mark = text.indexOf(QLatin1Char('@'), at);
        if (mark < 0) break;
        bool filled = false;
        // Each key starts and ends with "@" and has none between, so at most one can match at a
        // position and the order of the list does not matter. Near the end of the text `mid`
        // returns fewer characters, which simply match no key.
        for (const auto &[key, value] : fills)
            if (text.mid(mark, key.size()) == key) {
                // For "kill -0 @PID@" and process id 4242, `mark` is 8 and the key is 5 long:
                // "kill -0 4242" is written and `at` becomes 13.
                out += text.mid(at, mark - at) + value;
                at = mark + key.size();
                filled = true;
                break;
            }
        // An "@" that starts no known marker is ordinary text, as in the "#@cut" lines, and is
        // copied as it is. A new marker in the script therefore also needs an entry in `fills`, or
        // its name stays in the finished script.
        if (!filled) {
            out += text.mid(at, mark - at + 1);
            at = mark + 1;
        }
    }
    // Adds what follows the last "@", or the whole text if there was none.
    out += text.mid(at);
    return out;
}

} // namespace tessel::RKUpdate
