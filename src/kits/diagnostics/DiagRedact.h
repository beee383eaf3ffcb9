#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tessel {

// The redaction rules that clean every diagnostics line and every text of a diagnostics bundle:
// secret keys, service tokens, bearer credentials, bare JSON Web Tokens, OAuth codes in return
// addresses, secret-like key=value pairs, e-mail addresses, user names in home-folder paths, the real
// home folder wherever it lies (as "~") and names below cloud-storage folders. Built once on first use,
// read-only afterwards, safe from any thread. Redacting a text twice changes nothing more.
namespace DiagRedact {
struct Rule
{
    QRegularExpression pattern;
    QString replacement; // "\\1" and "\\2" stand for capture groups
};

// The rules in the order they apply; a pattern that does not compile is left out.
[[nodiscard]] const QList<Rule> &rules();
// Every rule's pattern text as written, compiled or not (a test compiles them all).
[[nodiscard]] QStringList patternTexts();
[[nodiscard]] QString sensitiveKeyPattern();

// All rules in order, no cut.
[[nodiscard]] QString scrub(const QString &text);
// True when the key name contains a word that marks its value secret or personal.
[[nodiscard]] bool isSensitiveKey(const QString &key);
// Cleans a tree of plain values (texts, lists, maps with text keys, numbers, flags): texts are cut to
// 2000 characters and redacted, lists keep 200 elements, values of sensitive keys become
// "[redacted]", and anything deeper than 7 levels becomes "[too deep]".
[[nodiscard]] QVariant scrubValue(const QVariant &value, int depth = 0);
} // namespace DiagRedact

} // namespace tessel
