/*
 * Cleans text and value trees by running a fixed table of regular expressions over them. The table
 * is compiled once into `rules()`, while the home-folder pattern is kept apart because its text
 * depends on the running user. `scrub()` applies the home pattern and then the rules in table
 * order; `scrubValue()` walks lists and maps, sends texts through `scrub()` and asks
 * `isSensitiveKey()` which map values to replace whole.
 */
#include "kits/diagnostics/DiagRedact.h"

#include "platform/TextCut.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QVariantList>
#include <QVariantMap>

namespace tessel::DiagRedact {

namespace {
constexpr int redactMaxText = 2000;
constexpr int redactMaxList = 200;
constexpr int redactMaxDepth = 7;

struct RuleText
{
    const char *pattern;
    const char *replacement;
};

// Patterns are raw strings exactly as the rules read; "(?i)" inside a pattern folds case.
const RuleText redactRuleTexts[] = {
    // A bare JSON Web Token: header and claims are base64url JSON objects, so both begin "eyJ".
    {R"(\beyJ[A-Za-z0-9_\-]{5,}\.eyJ[A-Za-z0-9_\-]{5,}\.[A-Za-z0-9_\-]*)", "[redacted-jwt]"},
    // An OAuth authorization code in a return address.
    {R"(([?&]code=)[^\s&#"'<>]+)", R"(\1[redacted])"},
    {R"(sk-[A-Za-z0-9_\-]{8,})", "[redacted-key]"},
    {R"(\b(?:gh[pousr]_[A-Za-z0-9]{20,}|github_pat_[A-Za-z0-9_]{20,}|xox[abprs]-[A-Za-z0-9\-]{10,}))",
     "[redacted-key]"},
    {R"((?i)bearer\s+[A-Za-z0-9._~+/=\-]{8,})", "Bearer [redacted]"},
    {R"((?i)(?<![A-Za-z0-9])([A-Za-z0-9_\-]*?(?:token|secret|api[_-]?key|private[_-]?key|access[_-]?key|admin[_-]?key|password|passwd|authorization))(["']?\s*[:=]\s*["']?)(?!\[redacted)[^\s"',;&]+)",
     R"(\1\2[redacted])"},
    {R"((?i)(?<![A-Za-z0-9])([A-Za-z0-9_\-]*?(?:token|secret|api[_-]?key|password))(\s+)(?!\[redacted)[A-Za-z0-9._~+/=\-]{12,})",
     R"(\1\2[redacted])"},
    {R"([A-Za-z0-9._%+\-]+@[A-Za-z0-9.\-]+\.[A-Za-z]{2,})", "[email]"},
    {R"(/Users/[^/\s"',;)}\]]+)", "/Users/~"},
    {R"(/home/[^/\s"',;)}\]]+)", "/home/~"},
    {R"((/CloudStorage/[^/\s"']+/)[^/\n"']+)", R"(\1~)"},
};

const char *const redactSensitiveKeyText =
    R"((?i)(token|secret|password|passwd|authorization|cookie|session|api[_-]?key|private[_-]?key|credential|email))";

const QRegularExpression &redactSensitiveKey()
{
    static const QRegularExpression pattern(QString::fromLatin1(redactSensitiveKeyText),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}
} // namespace

QStringList patternTexts()
{
    QStringList texts;
    for (const RuleText &rule : redactRuleTexts)
        texts.append(QString::fromLatin1(rule.pattern));
    return texts;
}

QString sensitiveKeyPattern()
{
    return QString::fromLatin1(redactSensitiveKeyText);
}

const QList<Rule> &rules()
{
    static const QList<Rule> built = [] {
        QList<Rule> list;
        for (const RuleText &text : redactRuleTexts) {
            QRegularExpression pattern(QString::fromLatin1(text.pattern),
                                       QRegularExpression::UseUnicodePropertiesOption);
            if (!pattern.isValid()) continue;
            // Does the remaining compile work now, so that the first match does not have to.
            pattern.optimize();
            list.append({pattern, QString::fromLatin1(text.replacement)});
        }
        return list;
    }();
    return built;
}

// The real home folder wherever it lies ("/var/lib/alice", "/root"), as "~"; nothing for "/".
QRegularExpression redactHomePattern()
{
    static QMutex lock;
    static QString home;
    static QRegularExpression pattern;
    const QString current = QDir::homePath();
    QMutexLocker locked(&lock);
    // The expression is rebuilt only when the home path differs from the last one seen; the lock
    // covers both statics, and callers get a copy they can use after it is released.
    if (current != home) {
        home = current;
        const QString trimmed = current.endsWith(QLatin1Char('/')) ? current.chopped(1) : current;
        // The path is escaped to match literally, and the lookahead demands a boundary after it:
        // with home "/srv/ada", "/srv/ada/x" becomes "~/x" while "/srv/adam" is left alone. A bare
        // "/" trims to nothing and gives an empty pattern, which `scrub()` skips.
        pattern = trimmed.size() > 1 ? QRegularExpression(QRegularExpression::escape(trimmed) +
                                                          QStringLiteral(R"((?=$|[/\s"',;:)}\]]))"))
                                     : QRegularExpression();
        if (pattern.isValid() && !pattern.pattern().isEmpty()) pattern.optimize();
    }
    return pattern;
}

QString scrub(const QString &text)
{
    QString result = text;
    // The real home first: a home such as "/srv/home/ada" must not lose only a part to the
    // "/home/<name>" rule.
    const QRegularExpression home = redactHomePattern();
    if (!home.pattern().isEmpty() && home.isValid()) result.replace(home, QStringLiteral("~"));
    // Each rule sees the output of the one before. "password: hunter2" becomes "password:
    // [redacted]", and the lookahead for "[redacted" stops a second pass from changing it.
    for (const Rule &rule : rules())
        result.replace(rule.pattern, rule.replacement);
    return result;
}

bool isSensitiveKey(const QString &key)
{
    const QRegularExpression &pattern = redactSensitiveKey();
    // Any part of the name can match, in either case, so "sessionCount" is sensitive too.
    return pattern.isValid() && pattern.match(key).hasMatch();
}

QVariant scrubValue(const QVariant &value, int depth)
{
    // The root has depth 0 and depth 7 is still cleaned, so the first level replaced is 8.
    if (depth > redactMaxDepth) return QStringLiteral("[too deep]");
    switch (value.typeId()) {
    case QMetaType::QString:
        // Cut first, so the rules run over a bounded text; a longer replacement can still push the
        // result past the limit.
        return scrub(TextCut::prefix(value.toString(), redactMaxText));
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        QVariantList cleaned;
        for (qsizetype i = 0; i < list.size() && i < redactMaxList; ++i)
            cleaned.append(scrubValue(list.at(i), depth + 1));
        return cleaned;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        QVariantMap cleaned;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const QString key = scrub(it.key());
            // The key as it came decides, not its scrubbed form, and a sensitive one replaces its
            // whole subtree without a descent.
            cleaned.insert(key, isSensitiveKey(it.key()) ? QVariant(QStringLiteral("[redacted]"))
                                                         : scrubValue(it.value(), depth + 1));
        }
        return cleaned;
    }
    // Types without a case above pass through unchanged.
    default:
        return value;
    }
}

} // namespace tessel::DiagRedact
