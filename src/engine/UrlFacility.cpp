/*
 * Splits an absolute address into its component texts and offers the result to scripts. The steps
 * in parse depend on their order: remember the typed characters, trim, escape, split, check each
 * component, and only then give some escapes back as the characters typed. Any refusal ends in an
 * empty result, which the script side turns into undefined and the URL constructor into a
 * TypeError. install joins the two halves by binding the native function and then evaluating the
 * constructor that calls it.
 */
#include "engine/UrlFacility.h"

#include <QJSEngine>
#include <QRegularExpression>
#include <QSet>

#include <array>
#include <utility>

namespace tessel::UrlFacility {

namespace {

using EscapeTable = std::initializer_list<std::pair<QChar, QLatin1StringView>>;

// Characters that people type into addresses but RFC 3986 refuses, escaped before the split, in order.
constexpr std::array<std::pair<char, const char *>, 9> urlPreEscapes{{
    {'{', "%7B"},
    {'}', "%7D"},
    {'|', "%7C"},
    {'^', "%5E"},
    {'`', "%60"},
    {'"', "%22"},
    {' ', "%20"},
    {'<', "%3C"},
    {'>', "%3E"},
}};

// A path gets only the bar back: a typed "/a|b" comes out unchanged, while a typed "/{x}" stays
// "/%7Bx%7D".
const EscapeTable &urlPathBack()
{
    static const EscapeTable table{{QChar('|'), QLatin1StringView("%7C")}};
    return table;
}
// Spaces, double quotes and angle brackets are not in this table, so they stay escaped in a query.
const EscapeTable &urlQueryBack()
{
    static const EscapeTable table{{QChar('{'), QLatin1StringView("%7B")},
                                   {QChar('}'), QLatin1StringView("%7D")},
                                   {QChar('|'), QLatin1StringView("%7C")},
                                   {QChar('^'), QLatin1StringView("%5E")},
                                   {QChar('`'), QLatin1StringView("%60")}};
    return table;
}
// Unlike in a query, a typed backtick stays "%60" here.
const EscapeTable &urlFragmentBack()
{
    static const EscapeTable table{{QChar('{'), QLatin1StringView("%7B")},
                                   {QChar('}'), QLatin1StringView("%7D")},
                                   {QChar('|'), QLatin1StringView("%7C")},
                                   {QChar('^'), QLatin1StringView("%5E")}};
    return table;
}

bool urlIsUnreserved(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
           u == '.' || u == '_' || u == '~';
}
bool urlIsSubDelim(QChar c)
{
    return QStringView(u"!$&'()*+,;=").contains(c);
}
bool urlIsHex(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// True when every character of `part` is unreserved, a sub-delimiter, one of `extra`, or a
// well-formed percent escape.
bool urlCharsValid(QStringView part, QStringView extra)
{
    for (qsizetype i = 0; i < part.size(); ++i) {
        const QChar c = part[i];
        if (c == u'%') {
            // Both hex digits have to lie inside the part, so a trailing "%4" is refused before
            // anything past the end is read.
            if (i + 2 >= part.size() || !urlIsHex(part[i + 1]) || !urlIsHex(part[i + 2])) return false;
            i += 2;
            continue;
        }
        if (!urlIsUnreserved(c) && !urlIsSubDelim(c) && !extra.contains(c)) return false;
    }
    return true;
}

// The first character has to be an ASCII letter: "1a" fails although digits are allowed further
// on.
bool urlSchemeValid(QStringView scheme)
{
    if (scheme.isEmpty() || !scheme[0].isLetter() || scheme[0].unicode() > 127) return false;
    for (QChar c : scheme) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                        u == '+' || u == '-' || u == '.';
        if (!ok) return false;
    }
    return true;
}

// Undoes an escape when its character was typed anywhere in the whole address, not at that very
// place: with one typed bar, a "%7C" that was already written as an escape becomes a bar as well.
// The match is case-sensitive, so "%7c" stays.
QString urlGiveBack(QString component, const EscapeTable &table, const QSet<QChar> &seen)
{
    for (const auto &[ch, escape] : table) {
        if (seen.contains(ch)) component.replace(escape, QString(ch), Qt::CaseSensitive);
    }
    return component;
}

QString urlTrimSpaceTab(const QString &s)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && (s[from] == u' ' || s[from] == u'\t'))
        ++from;
    while (to > from && (s[to - 1] == u' ' || s[to - 1] == u'\t'))
        --to;
    return s.mid(from, to - from);
}

} // namespace

std::optional<QVariantMap> parse(const QString &text)
{
    // Has to be taken from the untouched text, because the replacements below remove the very
    // characters that urlGiveBack asks about.
    const QSet<QChar> seen(text.cbegin(), text.cend());

    // Trimming comes before escaping; otherwise a leading space would turn into "%20" and spoil
    // the scheme. Line breaks are not trimmed and fail the later checks.
    QString s = urlTrimSpaceTab(text);
    for (const auto &[ch, escape] : urlPreEscapes)
        s.replace(QChar(ch), QLatin1StringView(escape));

    // RFC 3986 Appendix B: scheme, authority, path, query, fragment.
    static const QRegularExpression split(
        QStringLiteral(R"(^(([^:/?#]+):)?(//([^/?#]*))?([^?#]*)(\?([^#]*))?(#(.*))?$)"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = split.match(s);
    if (!m.hasMatch()) return std::nullopt;

    const QString scheme = m.captured(2);
    // A text without a scheme, such as "/a/b", is refused here, so relative addresses do not get
    // through.
    if (!m.hasCaptured(2) || scheme.isEmpty() || !urlSchemeValid(scheme)) return std::nullopt;
    const QString lowerScheme = scheme.toLower();

    const bool hasAuthority = m.hasCaptured(3);
    const QString authority = m.captured(4);
    const QString path = m.captured(5);
    const bool hasQuery = m.hasCaptured(6);
    const QString query = m.captured(7);
    const bool hasFragment = m.hasCaptured(8);
    const QString fragment = m.captured(9);

    QString username;
    QString password;
    QString host;
    QString port;
    if (hasAuthority) {
        QString hostPort = authority;
        // The last "@" ends the user information. In "a@b@h" that leaves "a@b", which the
        // character check refuses.
        const qsizetype at = authority.lastIndexOf(u'@');
        if (at >= 0) {
            const QString userInfo = authority.left(at);
            hostPort = authority.mid(at + 1);
            if (!urlCharsValid(userInfo, u":")) return std::nullopt;
            // The first colon divides the two, so "u:p:q" gives the user name "u" and the password
            // "p:q".
            const qsizetype colon = userInfo.indexOf(u':');
            username = colon >= 0 ? userInfo.left(colon) : userInfo;
            password = colon >= 0 ? userInfo.mid(colon + 1) : QString();
        }
        QString portText;
        // A bracketed host may contain colons, so the port is looked for after the bracket:
        // "[::1]:8080" gives the host "[::1]", brackets included, and the port text "8080". The
        // inside is checked for permitted characters, not for a well-formed numeric address.
        if (hostPort.startsWith(u'[')) {
            const qsizetype close = hostPort.indexOf(u']');
            if (close < 0) return std::nullopt;
            host = hostPort.left(close + 1);
            const QString rest = hostPort.mid(close + 1);
            if (!rest.isEmpty() && !rest.startsWith(u':')) return std::nullopt;
            portText = rest.mid(1);
            if (host.size() < 3 || !urlCharsValid(QStringView(host).mid(1, host.size() - 2), u":"))
                return std::nullopt;
        } else {
            // A second colon lands in the port text and fails the digit test below.
            const qsizetype colon = hostPort.indexOf(u':');
            host = colon >= 0 ? hostPort.left(colon) : hostPort;
            portText = colon >= 0 ? hostPort.mid(colon + 1) : QString();
            if (!urlCharsValid(host, u"")) return std::nullopt;
        }
        for (QChar c : portText) {
            if (c < u'0' || c > u'9') return std::nullopt;
        }
        if (!portText.isEmpty()) {
            bool ok = false;
            // The five-digit limit keeps toInt far from overflow. It counts leading zeros: "00443"
            // is read as 443, "000443" is refused.
            const int value = portText.size() <= 5 ? portText.toInt(&ok) : -1;
            if (!ok || value > 65535) return std::nullopt;
            const bool defaultPort =
                (value == 80 && lowerScheme == u"http") || (value == 443 && lowerScheme == u"https");
            if (!defaultPort) port = QString::number(value);
        }
        // Lower-casing follows decoding because an escape may hide a capital: "%41bc" becomes
        // "Abc" and then "abc".
        host = QString::fromUtf8(QByteArray::fromPercentEncoding(host.toUtf8())).toLower();
    }

    // Runs before the typed characters are given back, since a restored bar or brace would be
    // refused. Characters outside ASCII have to arrive percent-escaped.
    if (!urlCharsValid(path, u":@/") || !urlCharsValid(query, u":@/?") || !urlCharsValid(fragment, u":@/?"))
        return std::nullopt;

    static const QStringList hostSchemes{QStringLiteral("http"), QStringLiteral("https"),
                                         QStringLiteral("ftp"), QStringLiteral("ws"), QStringLiteral("wss")};
    if (host.isEmpty() && hostSchemes.contains(lowerScheme)) return std::nullopt;

    QString pathname = urlGiveBack(path, urlPathBack(), seen);
    if (pathname.isEmpty() && !host.isEmpty()) pathname = QStringLiteral("/");

    QVariantMap parts;
    parts.insert(QStringLiteral("protocol"), lowerScheme + u':');
    parts.insert(QStringLiteral("username"), username);
    parts.insert(QStringLiteral("password"), password);
    parts.insert(QStringLiteral("hostname"), host);
    parts.insert(QStringLiteral("port"), port);
    parts.insert(QStringLiteral("pathname"), pathname);
    // A bare "?" counts as a query and yields "?", whereas an address without one yields an empty
    // text; the fragment works the same way.
    parts.insert(QStringLiteral("search"),
                 hasQuery ? u'?' + urlGiveBack(query, urlQueryBack(), seen) : QString());
    parts.insert(QStringLiteral("hash"),
                 hasFragment ? u'#' + urlGiveBack(fragment, urlFragmentBack(), seen) : QString());
    return parts;
}

QVariant Parser::parse(const QString &text) const
{
    const auto parts = UrlFacility::parse(text);
    return parts ? QVariant(*parts) : QVariant();
}

// The constructor copies the parts into plain properties. Changing one later does not parse or
// check anything again; toString joins whatever the properties hold at that moment.
QString polyfillScript()
{
    return QStringLiteral(R"JS(if (typeof URL === 'undefined') {
  var URL = function URL(s) {
    var r = __tcParseURL(String(s));
    if (!r) throw new TypeError('Invalid URL');
    for (var k in r) this[k] = r[k];
  };
  URL.prototype.toString = function () {
    var s = this.protocol + '//';
    if (this.username !== '') {
      s += this.username;
      if (this.password !== '') s += ':' + this.password;
      s += '@';
    }
    s += this.hostname;
    if (this.port !== '') s += ':' + this.port;
    return s + this.pathname + this.search + this.hash;
  };
}
)JS");
}

void install(QJSEngine &engine)
{
    // The engine is the parent, so the parser lives as long as the context whose wrapper calls it.
    auto *parser = new Parser(&engine);
    const QJSValue native = engine.newQObject(parser);
    // The wrapper hands the text over as a string and turns every refusal (and any host failure)
    // into undefined, so scripts never see a throw from the facility itself.
    const QJSValue makeWrapper = engine.evaluate(QStringLiteral(
        "(function (p) { return function __tcParseURL(s) {"
        " try { var r = p.parse(String(s)); return r ? r : undefined; } catch (e) { return undefined; }"
        " }; })"));
    // The wrapper keeps the native object in its closure, so scripts get the function as a global
    // but not the object behind it.
    engine.globalObject().setProperty(QStringLiteral("__tcParseURL"), makeWrapper.call({native}));
    engine.evaluate(polyfillScript(), QStringLiteral("tc-url-facility.js"));
}

} // namespace tessel::UrlFacility
